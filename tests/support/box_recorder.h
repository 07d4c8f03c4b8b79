/*
 * Puts in a message sink for the recorder's life and puts back the one it replaced when it goes.
 * The sink appends each box's text, caption and flags under a mutex and answers IDOK. Boxes hands
 * out a copy taken under the same lock, and Texts is built from that copy.
 */
#pragma once

#include "core/services/message_box.h"

#include <QString>

#include <mutex>
#include <vector>

namespace pelagon::test {

// Records every message box shown while it lives, answering OK.
class BoxRecorder {
public:
    struct Box {
        QString Text;
        QString Caption;
        int Flags = 0;
    };

    BoxRecorder()
    {
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            const std::lock_guard guard(lock_);
            boxes_.push_back({text, caption, flags});
            return IDOK;
        });
    }
    ~BoxRecorder() { SetMessageSink(previous_); }
    // The sink holds this, so a copy would leave boxes going to the original's list.
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    std::vector<Box> Boxes() const
    {
        const std::lock_guard guard(lock_);
        return boxes_;
    }

    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const Box &box : Boxes())
            texts.push_back(box.Text);
        return texts;
    }

private:
    mutable std::mutex lock_;
    std::vector<Box> boxes_;
    TMessageSink previous_;
};

} // namespace pelagon::test
