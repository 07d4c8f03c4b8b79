/*
 * Forwards reference counting to the owner, so counting never frees the thread; without an owner,
 * both calls return -1.
 */
#include "core/services/interface_thread.h"

namespace pelagon {

TInterfaceThread::TInterfaceThread(IKelvaraInterface *owner, QObject *parent)
    : QThread(parent), owner_(owner)
{
}

int TInterfaceThread::AddRef()
{
    return owner_ ? owner_->AddRef() : -1;
}

int TInterfaceThread::Release()
{
    return owner_ ? owner_->Release() : -1;
}

} // namespace pelagon
