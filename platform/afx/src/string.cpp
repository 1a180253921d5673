/*
 * Implements a string class over a standard string in m_str, with int lengths and positions that
 * the substring functions clamp to the text. Building, appending and comparing treat a null
 * pointer as empty text, and building from a pointer that is really a resource id loads that
 * string. Searches return -1 when nothing is found, and comparisons return exactly -1, 0 or 1.
 * GetBuffer and ReleaseBuffer form a pair: the caller writes into the storage in between, and the
 * second call sets the length.
 */
#include "afx.h"

#include "module_state.h"

#include <algorithm>

namespace
{

using StringType = CString::StringType;

bool IsResourceId(LPCTSTR lpsz)
{
    // MAKEINTRESOURCE puts an id into the low 16 bits, and Windows places no real string at such
    // low addresses. Null passes this test too, so callers must rule it out first.
    return (reinterpret_cast<ULONG_PTR>(lpsz) >> 16) == 0;
}

size_t Clamp(int n, size_t nMax)
{
    // Tested before the cast, since a negative int would become a huge size_t and come out as
    // nMax.
    if (n <= 0)
        return 0;
    return std::min(static_cast<size_t>(n), nMax);
}

TCHAR FoldAscii(TCHAR ch)
{
    // Only A to Z are folded, so results do not depend on the locale; accented letters still
    // differ by case.
    if (ch >= _T('A') && ch <= _T('Z'))
        return static_cast<TCHAR>(ch - _T('A') + _T('a'));
    return ch;
}

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

CString::CString(LPCTSTR lpsz)
{
    if (lpsz == nullptr)
        return;
    // A string id that cannot be loaded leaves the text empty, as the result is not reported.
    if (IsResourceId(lpsz))
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpsz)));
    else
        m_str = lpsz;
}

CString::CString(LPCTSTR lpch, int nLength)
{
    if (lpch != nullptr && nLength > 0)
        m_str.assign(lpch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

// Going through a temporary gives assignment the constructor's handling of null and resource ids.
// It also copies the text first, so lpsz may point into this string's own buffer.
CString& CString::operator=(LPCTSTR lpsz)
{
    *this = CString(lpsz);
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& str)
{
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR lpsz)
{
    if (lpsz != nullptr)
        m_str += lpsz;
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_str += ch;
    return *this;
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    // Growth fills with zeros that count as text until ReleaseBuffer trims them; the buffer never
    // shrinks here.
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A negative length means up to the first zero: after GetBuffer(10) on an empty string and
    // writing "abc", the search stops at 3 and the text is cut to 3.
    if (nNewLength < 0)
        nNewLength =
            static_cast<int>(std::find(m_str.begin(), m_str.end(), TCHAR{}) - m_str.begin());
    m_str.resize(Clamp(nNewLength, m_str.size()));
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(nNewLength > 0 ? static_cast<size_t>(nNewLength) : 0);
    return m_str.data();
}

CString CString::Left(int nCount) const
{
    CString result;
    result.m_str = m_str.substr(0, Clamp(nCount, m_str.size()));
    return result;
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    // The start is clamped first so the count can be limited to what remains: Mid(4, 10) on
    // "abcdef" gives start 4, count 2 and "ef".
    const size_t nStart = Clamp(nFirst, m_str.size());
    CString result;
    result.m_str = m_str.substr(nStart, Clamp(nCount, m_str.size() - nStart));
    return result;
}

CString CString::Right(int nCount) const
{
    const size_t n = Clamp(nCount, m_str.size());
    CString result;
    result.m_str = m_str.substr(m_str.size() - n);
    return result;
}

int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0 || static_cast<size_t>(nStart) >= m_str.size())
        return -1;
    const size_t nPos = m_str.find(ch, static_cast<size_t>(nStart));
    return nPos == StringType::npos ? -1 : static_cast<int>(nPos);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const
{
    // A start equal to the length is allowed, unlike in the character search, because an empty
    // substring is found there.
    if (lpszSub == nullptr || nStart < 0 || static_cast<size_t>(nStart) > m_str.size())
        return -1;
    const size_t nPos = m_str.find(lpszSub, static_cast<size_t>(nStart));
    return nPos == StringType::npos ? -1 : static_cast<int>(nPos);
}

int CString::ReverseFind(TCHAR ch) const
{
    const size_t nPos = m_str.rfind(ch);
    return nPos == StringType::npos ? -1 : static_cast<int>(nPos);
}

BOOL CString::LoadString(UINT nID)
{
    // LoadStringW cuts to the buffer, so grow until the string fits with room to spare.
    const HINSTANCE hInstance = AfxGetResourceHandle();
    for (int nSize = 256; nSize <= 0x10000; nSize *= 2)
    {
        StringType buffer(static_cast<size_t>(nSize), TCHAR{});
        const int nLength = ::LoadStringW(hInstance, nID, buffer.data(), nSize);
        if (nLength <= 0)
            return FALSE;
        // A full buffer cannot be told from a cut string: at size 256 a result of 255 may be
        // truncated, so it is loaded again with 512, while 254 is accepted.
        if (nLength < nSize - 1)
        {
            buffer.resize(static_cast<size_t>(nLength));
            m_str = std::move(buffer);
            return TRUE;
        }
    }
    return FALSE;
}

int CString::Compare(LPCTSTR lpsz) const
{
    const TCHAR chEmpty{};
    return Sign(m_str.compare(lpsz == nullptr ? &chEmpty : lpsz));
}

int CString::CompareNoCase(LPCTSTR lpsz) const
{
    const TCHAR chEmpty{};
    const TCHAR* pOther = lpsz == nullptr ? &chEmpty : lpsz;
    // Past its end this string reads as zero, so a shorter string sorts before a longer one it
    // begins. The loop stops at the first difference or common end, and so never reads beyond the
    // other string's terminator.
    for (size_t i = 0;; ++i)
    {
        const TCHAR a = i < m_str.size() ? FoldAscii(m_str[i]) : TCHAR{};
        const TCHAR b = FoldAscii(pOther[i]);
        if (a != b || a == TCHAR{})
            return Sign(static_cast<int>(a) - static_cast<int>(b));
    }
}

CString operator+(const CString& a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, TCHAR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(TCHAR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}
