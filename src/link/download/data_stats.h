#pragma once

#include <QString>

namespace pelagon {

// Progress of a memory download as the retrieve window shows it. Texts are
// decimal numbers, times "m:ss".
class IDataStats {
public:
    virtual ~IDataStats() = default;

    virtual void SetRequestedBytes(const QString &text) = 0;
    virtual void SetReceivedBytes(const QString &text) = 0;
    virtual void SetRequestedPacks(const QString &text) = 0;
    virtual void SetErrors(const QString &text) = 0;
    virtual void SetResentPacks(const QString &text) = 0;
    virtual void SetReceivedPacks(const QString &text) = 0;
    // Time since the transfer began.
    virtual void SetRetrievalTime(const QString &text) = 0;
    // Estimated time of the whole transfer.
    virtual void SetTotalTime(const QString &text) = 0;
    virtual int GetProgressMax() = 0;
    virtual void SetProgressMax(int value) = 0;
    virtual void SetProgressPosition(int value) = 0;
    virtual int GetProgressPosition() = 0;
};

// For downloads that show no progress.
class TIgnoreDataStats final : public IDataStats {
public:
    void SetRequestedBytes(const QString &) override {}
    void SetReceivedBytes(const QString &) override {}
    void SetRequestedPacks(const QString &) override {}
    void SetErrors(const QString &) override {}
    void SetResentPacks(const QString &) override {}
    void SetReceivedPacks(const QString &) override {}
    void SetRetrievalTime(const QString &) override {}
    void SetTotalTime(const QString &) override {}
    int GetProgressMax() override { return 0; }
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    int GetProgressPosition() override { return 0; }
};

} // namespace pelagon
