#pragma once

#include <QString>

#include <functional>

namespace pelagon {

inline constexpr char QuillaneName[] = "Quillane";
inline constexpr char QuillaneProductPath[] = "/products/software/42/Quillane/default.aspx";

// An existing, executable file whose name without extension is "quillane"
// in any letter case.
bool IsQuillaneExecutable(const QString &path);

// The product page on the host of the program setting "Web"/"Site"; empty
// when no host is set.
QString QuillaneProductPage();

// Asks the user where Quillane is ("Buy Quillane"): a valid executable, or
// empty when the dialog was closed without one. Tests install their own.
using TQuillaneLocator = std::function<QString()>;
TQuillaneLocator SetQuillaneLocator(TQuillaneLocator locator);

// What handing a file over came to.
enum class TQuillaneHandOff { Cancelled, Sent, Started, NotStarted };

// Hands a file to Quillane: without a valid stored path the user is asked
// first (and a path chosen is stored); a running Quillane gets the name as
// a message, else it is started with the file as its only argument, in its
// own folder.
TQuillaneHandOff QuillaneOpenFile(const QString &fileName);

} // namespace pelagon
