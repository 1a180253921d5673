// A CFile over bytes in memory for the image routines' tests: reads from its position, keeps
// what is written, and can fail one chosen call the way a real file does.
#pragma once

#include "afx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace imagetest
{

class CMemoryFile : public CFile
{
public:
    enum class Failure
    {
        FileException, // a CFileException, as a disk error gives
        Other,         // an exception of another kind
    };

    explicit CMemoryFile(std::vector<BYTE> data = {}) : m_data(std::move(data)) {}

    UINT Read(void* lpBuf, UINT nCount) override
    {
        FailIfDue();
        const size_t count = std::min<size_t>(nCount, m_data.size() - m_nPosition);
        if (count != 0)
            std::memcpy(lpBuf, m_data.data() + m_nPosition, count);
        m_nPosition += count;
        return static_cast<UINT>(count);
    }
    void Write(const void* lpBuf, UINT nCount) override
    {
        FailIfDue();
        const auto* bytes = static_cast<const BYTE*>(lpBuf);
        m_data.insert(m_data.end(), bytes, bytes + nCount);
        m_writes.push_back(nCount);
    }
    ULONGLONG GetLength() const override { return m_data.size(); }
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Close() override {}

    // Call number nCall (1 is the next Read or Write) throws instead of running.
    void FailCall(int nCall, Failure failure)
    {
        m_nFailAt = m_nCalls + nCall;
        m_failure = failure;
    }

    // True when the call armed by FailCall has not come yet.
    bool FailurePending() const { return m_nFailAt > m_nCalls; }

    std::vector<BYTE> m_data;
    size_t m_nPosition = 0;
    std::vector<UINT> m_writes; // the count of each Write

private:
    void FailIfDue()
    {
        if (++m_nCalls != m_nFailAt)
            return;
        if (m_failure == Failure::FileException)
            throw new CFileException(CFileException::hardIO, ERROR_WRITE_FAULT);
        throw std::runtime_error("memory file failure");
    }

    int m_nCalls = 0;
    int m_nFailAt = 0;
    Failure m_failure = Failure::FileException;
};

} // namespace imagetest
