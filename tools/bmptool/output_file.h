// bmptool's output file: the picture goes to a new file beside OUT, which replaces OUT only
// once it is written whole. OUT is never truncated or removed, so a failed write leaves it as
// it was, and `convert photo.bmp photo.bmp` cannot lose the picture.
#pragma once

#include "afx.h"

// Why OUT cannot be written, or nothing when it can: OUT must be absent or a regular file
// (not a folder, a link, a device or a pipe).
const char* OutputProblem(const CString& strTarget);

class COutputFile : public CFile
{
public:
    explicit COutputFile(CString strTarget);
    // The new file, when it was not moved over the target, is removed.
    ~COutputFile() override;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates the new file beside the target; FALSE when none can be made.
    BOOL Create();
    // Puts the new file on the disk and closes it; FALSE when that fails.
    BOOL Finish();
    // Moves the finished file over the target; FALSE, the target untouched, when that fails.
    BOOL Replace();

private:
    CString m_strTarget;
    CString m_strTemporary; // empty once moved or removed
};
