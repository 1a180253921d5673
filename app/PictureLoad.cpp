// Loading the configured splash picture at start-up: "SplashWnd" in the settings file names a
// BMP file in the executable's folder. Every failure is silent; the built-in picture shows.
#include "SplashApp.h"

#include "Settings.h"
#include "dibapi.h"

namespace
{

constexpr int nPictureNameChars = 260;

} // namespace

void CSplashApp::LoadSplashPicture(const CString& strSettingsPath)
{
    TCHAR szPicture[nPictureNameChars] = {};
    ::GetPrivateProfileStringW(szSettingsSection, _T("SplashWnd"), _T(""), szPicture,
                               nPictureNameChars, strSettingsPath);
    if (szPicture[0] == _T('\0'))
        return;

    // Joined to the folder as it stands: an absolute name does not lead elsewhere.
    const CString strPicturePath = GetModuleFolder() + szPicture;
    CFile file;
    if (!file.Open(strPicturePath, CFile::shareDenyWrite))
        return;
    // Only a file on a disk is read: a pipe or a device in the picture's place could keep
    // start-up waiting for data that never comes.
    if (::GetFileType(file.m_hFile) != FILE_TYPE_DISK)
        return;

    CString strMessage; // not reported
    try
    {
        m_hSplashBitmap = ReadBmpFile(nullptr, &file, &m_bmi, m_colorTable, &strMessage, TRUE);
        file.Close();
    }
    catch (CFileException* pException)
    {
        pException->Delete();
        file.Abort();
    }

    // Made from whatever header and colours the reader left, also after a failure.
    m_pPalette = new CPalette;
    if (!CreateBmpPalette(&m_bmi, m_colorTable, m_pPalette))
    {
        delete m_pPalette;
        m_pPalette = nullptr;
    }
}
