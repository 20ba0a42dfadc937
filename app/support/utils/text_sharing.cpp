#include "text_sharing.h"

#ifdef Q_OS_WIN
#include "share_sheet_text_sharing.h"
#else
#include "file_text_sharing.h"
#endif

std::shared_ptr<TextSharing> TextSharing::forPlatform()
{
#ifdef Q_OS_WIN
    return std::make_shared<ShareSheetTextSharing>();
#else
    return std::make_shared<FileTextSharing>(FileTextSharing::defaultFolder());
#endif
}
