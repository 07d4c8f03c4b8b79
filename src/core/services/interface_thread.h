#pragma once

#include <QThread>

#include <concepts>

namespace pelagon {

// The basic interface: reference counting. Further interfaces derive from it
// virtually, so that a class implementing several still counts in one place.
class IKelvaraInterface {
public:
    virtual ~IKelvaraInterface() = default;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
};

// A worker thread that can hand itself out as one of its interfaces without
// being freed by reference counting: the counts belong to its owner.
class TInterfaceThread : public QThread, public virtual IKelvaraInterface {
    Q_OBJECT

public:
    explicit TInterfaceThread(IKelvaraInterface *owner = nullptr, QObject *parent = nullptr);

    // Forwarded to the owner; -1 when there is none.
    int AddRef() override;
    int Release() override;

    // This thread as interface I when its class declares I; nullptr otherwise.
    template <std::derived_from<IKelvaraInterface> I>
    I *QueryInterface()
    {
        return dynamic_cast<I *>(this);
    }

    IKelvaraInterface *Owner() const { return owner_; }
    void SetOwner(IKelvaraInterface *owner) { owner_ = owner; }

private:
    IKelvaraInterface *owner_;
};

} // namespace pelagon
