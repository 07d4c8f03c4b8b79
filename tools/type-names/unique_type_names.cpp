// Fails when two files define a class, struct, union or enum of the same name
// in the same namespace, the global one included. Such a pair compiles and
// links without a word, yet breaks the one-definition rule: the program may
// take the members of one for the other.
//
//   unique_type_names [--except <folder>]... <folder>...
//
// Reads every .h and .cpp under the folders, except those under a folder
// given with --except. A linkage block (extern "C++" { ... }) is no scope of
// its own; "typedef struct { ... } X;" defines X. Types in an anonymous
// namespace, inside a class or inside a function are left alone: their names
// are their own. A file whose braces do not balance is reported too, as the
// reading could not follow it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TToken {
    std::string Text;
    int Line = 0;
};

bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The tokens that matter for scopes and names: identifiers, numbers (with
// their digit separators), "::" and single punctuation. Comments, string and
// character literals and preprocessor lines are dropped.
std::vector<TToken> Tokenize(const std::string &text)
{
    std::vector<TToken> tokens;
    int line = 1;
    bool lineStart = true;
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto skipQuoted = [&](char quote) {
        ++i;
        while (i < n && text[i] != quote) {
            if (text[i] == '\\' && i + 1 < n)
                ++i;
            if (text[i] == '\n')
                ++line;
            ++i;
        }
        ++i;
    };
    // At the quote of R"delimiter( ... )delimiter".
    const auto skipRaw = [&] {
        const std::size_t open = text.find('(', i + 1);
        // Built a piece at a time: gcc's -Wrestrict misreads "x" + substr.
        std::string end;
        if (open != std::string::npos) {
            end = ")";
            end.append(text, i + 1, open - i - 1);
            end += '"';
        }
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find(end, open + 1);
        const std::size_t stop = close == std::string::npos ? n : close + end.size();
        line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                            text.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
        i = stop;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A preprocessor line, with its continuations.
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n')
                    ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            skipQuoted(c);
            continue;
        }
        if (IsIdentifierStart(c)) {
            const std::size_t start = i;
            while (i < n && IsIdentifierChar(text[i]))
                ++i;
            // A prefixed literal: u8"..", L'..', R"x(..)x" and the like.
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                const std::string prefix = text.substr(start, i - start);
                if (text[i] == '"' && (prefix == "R" || prefix == "u8R" || prefix == "LR" || prefix == "uR" ||
                                       prefix == "UR")) {
                    skipRaw();
                    continue;
                }
                if (prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8") {
                    skipQuoted(text[i]);
                    continue;
                }
            }
            tokens.push_back({text.substr(start, i - start), line});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number with its digit separators, exponents and suffixes.
            while (i < n && (IsIdentifierChar(text[i]) || text[i] == '.' || text[i] == '\'' ||
                             ((text[i] == '+' || text[i] == '-') &&
                              (text[i - 1] == 'e' || text[i - 1] == 'E' || text[i - 1] == 'p' || text[i - 1] == 'P'))))
                ++i;
            tokens.push_back({"0", line});
            continue;
        }
        if (c == ':' && i + 1 < n && text[i + 1] == ':') {
            tokens.push_back({"::", line});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), line});
        ++i;
    }
    return tokens;
}

// A linkage block counts as the namespace around it.
enum class TScopeKind { Namespace, Anonymous, Linkage, Other };

struct TScope {
    TScopeKind Kind = TScopeKind::Other;
    std::string Name; // a named namespace's name, possibly "a::b"
};

struct TDefinition {
    std::string File;
    int Line = 0;
};

class TReader {
public:
    TReader(std::string file, std::vector<TToken> tokens,
            std::map<std::string, std::vector<TDefinition>> &definitions)
        : file_(std::move(file)), tokens_(std::move(tokens)), definitions_(definitions)
    {
    }

    // False when the braces did not balance.
    bool Read()
    {
        std::vector<TScope> scopes;
        // A namespace or type whose "{" is still to come.
        TScope pending;
        bool havePending = false;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const std::string &t = tokens_[i].Text;
            if (t == "namespace") {
                std::string name;
                std::size_t j = i + 1;
                while (j < tokens_.size() && (IsIdentifierStart(tokens_[j].Text[0]) || tokens_[j].Text == "::")) {
                    if (tokens_[j].Text != "inline")
                        name += tokens_[j].Text;
                    ++j;
                }
                if (j < tokens_.size() && tokens_[j].Text == "{") {
                    pending = {name.empty() ? TScopeKind::Anonymous : TScopeKind::Namespace, name};
                    havePending = true;
                    i = j - 1;
                }
                continue;
            }
            // extern "C++" { (the string literal is not among the tokens).
            if (t == "extern" && i + 1 < tokens_.size() && tokens_[i + 1].Text == "{") {
                pending = {TScopeKind::Linkage, {}};
                havePending = true;
                continue;
            }
            const bool afterEnum = i > 0 && tokens_[i - 1].Text == "enum";
            if ((t == "class" || t == "struct" || t == "union" || t == "enum") && !afterEnum &&
                AtNamespaceScope(scopes))
                Definition(i, scopes);
            if (t == "{") {
                scopes.push_back(havePending ? pending : TScope{});
                havePending = false;
            } else if (t == "}") {
                if (scopes.empty())
                    return false;
                scopes.pop_back();
            } else if (t == ";") {
                havePending = false;
            }
        }
        return scopes.empty();
    }

private:
    static bool AtNamespaceScope(const std::vector<TScope> &scopes)
    {
        return std::all_of(scopes.begin(), scopes.end(), [](const TScope &s) {
            return s.Kind == TScopeKind::Namespace || s.Kind == TScopeKind::Linkage;
        });
    }

    // After "class", "struct", "union" or "enum" at i: a definition is a
    // name, perhaps after attributes or an export macro, then "final", a
    // base clause or an enum's underlying type, then "{".
    void Definition(std::size_t i, const std::vector<TScope> &scopes)
    {
        std::size_t j = i + 1;
        if (tokens_[i].Text == "enum" && j < tokens_.size() &&
            (tokens_[j].Text == "class" || tokens_[j].Text == "struct"))
            ++j;
        std::string name;
        for (; j < tokens_.size(); ++j) {
            const std::string &t = tokens_[j].Text;
            if (t == "[" || t == "(") {
                j = SkipBracketed(j);
                continue;
            }
            if (t == "final" && !name.empty())
                continue;
            if (IsIdentifierStart(t[0]) && t != "final") {
                name = t;
                continue;
            }
            break;
        }
        if (j >= tokens_.size())
            return;
        const bool typedefed = i > 0 && tokens_[i - 1].Text == "typedef";
        if (name.empty()) {
            // typedef struct { ... } X; names the type X.
            if (!typedefed || tokens_[j].Text != "{")
                return;
            const std::size_t close = SkipBraces(j);
            if (close + 1 >= tokens_.size() || !IsIdentifierStart(tokens_[close + 1].Text[0]))
                return;
            Record(tokens_[close + 1].Text, tokens_[i].Line, scopes);
            return;
        }
        const std::string &next = tokens_[j].Text;
        if (next == ":") {
            // A base clause or an underlying type, up to the "{".
            for (++j; j < tokens_.size(); ++j) {
                const std::string &t = tokens_[j].Text;
                if (t == "{")
                    break;
                if (t == ";" || t == "}" || t == ")" || t == "=")
                    return;
            }
            if (j >= tokens_.size())
                return;
        } else if (next != "{") {
            return; // a declaration, a specialisation, a parameter, a variable
        }
        Record(name, tokens_[i].Line, scopes);
        // typedef struct Tag { ... } X; names X too.
        if (typedefed) {
            const std::size_t close = SkipBraces(j);
            if (close + 1 < tokens_.size() && IsIdentifierStart(tokens_[close + 1].Text[0]) &&
                tokens_[close + 1].Text != name)
                Record(tokens_[close + 1].Text, tokens_[i].Line, scopes);
        }
    }

    void Record(const std::string &name, int line, const std::vector<TScope> &scopes)
    {
        std::string space;
        for (const TScope &s : scopes) {
            if (s.Kind == TScopeKind::Linkage)
                continue;
            space += (space.empty() ? "" : "::") + s.Name;
        }
        definitions_[space + "::" + name].push_back({file_, line});
    }

    // The "}" that closes the "{" at j (the last token when none does).
    std::size_t SkipBraces(std::size_t j) const
    {
        int depth = 0;
        for (; j < tokens_.size(); ++j) {
            if (tokens_[j].Text == "{")
                ++depth;
            else if (tokens_[j].Text == "}" && --depth == 0)
                return j;
        }
        return tokens_.size() - 1;
    }

    std::size_t SkipBracketed(std::size_t j) const
    {
        const std::string open = tokens_[j].Text;
        const std::string close = open == "[" ? "]" : ")";
        int depth = 0;
        for (; j < tokens_.size(); ++j) {
            if (tokens_[j].Text == open)
                ++depth;
            else if (tokens_[j].Text == close && --depth == 0)
                return j;
        }
        return j;
    }

    std::string file_;
    std::vector<TToken> tokens_;
    std::map<std::string, std::vector<TDefinition>> &definitions_;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<fs::path> folders;
    std::vector<fs::path> excepted;
    bool usable = true;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--except" && a + 1 < argc)
            excepted.push_back(fs::weakly_canonical(argv[++a]));
        else if (arg.starts_with("-"))
            usable = false;
        else
            folders.emplace_back(arg);
    }
    if (!usable || folders.empty()) {
        std::cerr << "usage: unique_type_names [--except <folder>]... <folder>...\n";
        return 2;
    }
    const auto isExcepted = [&excepted](const fs::path &path) {
        const fs::path full = fs::weakly_canonical(path);
        return std::any_of(excepted.begin(), excepted.end(), [&full](const fs::path &folder) {
            return std::mismatch(folder.begin(), folder.end(), full.begin(), full.end()).first == folder.end();
        });
    };
    std::vector<fs::path> files;
    for (const fs::path &folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path &p = it->path();
            if (it->is_directory() && isExcepted(p)) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp"))
                files.push_back(p);
        }
        if (error) {
            std::cerr << folder.string() << ": " << error.message() << "\n";
            return 2;
        }
    }
    std::sort(files.begin(), files.end());

    std::map<std::string, std::vector<TDefinition>> definitions;
    int faults = 0;
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in && !in.eof()) {
            std::cerr << file.string() << ": cannot be read\n";
            ++faults;
            continue;
        }
        TReader reader(file.string(), Tokenize(text.str()), definitions);
        if (!reader.Read()) {
            std::cerr << file.string() << ": braces do not balance; its types could not be read\n";
            ++faults;
        }
    }
    for (const auto &[name, where] : definitions) {
        std::set<std::string> distinct;
        for (const TDefinition &d : where)
            distinct.insert(d.File);
        if (distinct.size() < 2)
            continue;
        ++faults;
        std::cerr << name << " is defined in more than one file:\n";
        for (const TDefinition &d : where)
            std::cerr << "  " << d.File << ":" << d.Line << "\n";
    }
    if (faults == 0)
        std::cout << definitions.size() << " type names in " << files.size() << " files, each defined once\n";
    return faults == 0 ? 0 : 1;
}
