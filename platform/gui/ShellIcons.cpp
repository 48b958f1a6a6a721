// File icons from the desktop's icon theme, by the file's MIME type, with the
// style's file and folder icons where the theme has none.

#include "platform/gui/ShellIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>

#include <map>
#include <mutex>
#include <vector>

#include "platform/gui/QtBridge.h"

namespace gui {

namespace {

// One process-wide store. A number handed out is a position in icons, and entries are only ever
// appended, so a number keeps meaning the same icon. byType caches the number already chosen for
// each MIME type name, or for "inode/directory" for folders, so each type is looked up in the
// theme once.
struct IconList {
    std::vector<QIcon> icons;
    std::map<QString, int> byType;   // MIME type name -> number
};

// The standard icons of the style, in the style's own order after the file
// and folder icons.
IconList& List()
{
    // Built on first use as a function-local static, so C++ runs the initialiser once. The file
    // and folder icons go first, which makes 0 and 1 the fallbacks ShellIconIndex relies on.
    static IconList list = [] {
        qt::EnsureApplication();
        IconList l;
        QStyle* style = QApplication::style();
        l.icons.push_back(style->standardIcon(QStyle::SP_FileIcon));
        l.icons.push_back(style->standardIcon(QStyle::SP_DirIcon));
        // Skips the file and folder pixmaps, already at 0 and 1, and any null icon. From 2 on, a
        // number is a position in this list, not a StandardPixmap value.
        for (int sp = 0; sp < int(QStyle::NStandardPixmap); ++sp) {
            const auto p = static_cast<QStyle::StandardPixmap>(sp);
            if (p == QStyle::SP_FileIcon || p == QStyle::SP_DirIcon) continue;
            QIcon icon = style->standardIcon(p);
            if (icon.isNull()) continue;
            l.icons.push_back(icon);
        }
        return l;
    }();
    return list;
}

std::mutex& ListLock()
{
    static std::mutex m;
    return m;
}

// At most 9 digits keeps std::stoi within int, since 999999999 is below 2^31-1. An empty string is
// not a number.
bool AllDigits(const std::string& s)
{
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

int ShellIconIndex(const std::string& name)
{
    if (name.empty()) return 0;
    // Returned without a range check; DrawShellIcon rejects a number past the list. For example,
    // "12" gives 12 even with fewer icons.
    if (AllDigits(name)) return std::stoi(name);
    const QString qname = QString::fromStdString(name);
    const QFileInfo info(qname);
    QMimeDatabase db;
    // An existing file's type is taken from its contents and name; a name with no file behind it
    // is matched by extension only.
    const QMimeType type = info.exists() ? db.mimeTypeForFile(info) : db.mimeTypeForFile(qname, QMimeDatabase::MatchExtension);
    const bool folder = info.exists() && info.isDir();
    // The lock covers the first build of the list as well as every read and write of byType and
    // icons. The MIME lookups above run outside it.
    std::lock_guard<std::mutex> lock(ListLock());
    IconList& l = List();
    const QString key = folder ? QStringLiteral("inode/directory") : type.name();
    auto it = l.byType.find(key);
    if (it != l.byType.end()) return it->second;
    // Tries the type's own icon name, then its generic one. When neither is in the theme, the 0 or
    // 1 fallback is cached under the key, so the miss is not retried.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    int index = folder ? 1 : 0;
    if (!icon.isNull()) {
        index = static_cast<int>(l.icons.size());
        l.icons.push_back(icon);
    }
    l.byType[key] = index;
    return index;
}

int ShellIconCount()
{
    std::lock_guard<std::mutex> lock(ListLock());
    return static_cast<int>(List().icons.size());
}

TSize ShellIconSize(bool large)
{
    qt::EnsureApplication();
    const int n = QApplication::style()->pixelMetric(large ? QStyle::PM_LargeIconSize : QStyle::PM_SmallIconSize);
    return {n, n};
}

// The icon is copied while the lock is held, and the rendering below happens after it is released.
// A negative or too large index returns false before anything is drawn.
bool DrawShellIcon(TCanvas& canvas, int index, bool large, const TRect& r)
{
    QIcon icon;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        IconList& l = List();
        if (index < 0 || index >= static_cast<int>(l.icons.size())) return false;
        icon = l.icons[static_cast<std::size_t>(index)];
    }
    const TSize size = ShellIconSize(large);
    // Converted to ARGB32 so the alpha channel reaches DrawImage.
    QImage image = icon.pixmap(size.cx, size.cy).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return false;
    if (image.width() != size.cx || image.height() != size.cy) {
        // A theme without that size: its nearest, centred on the icon's square.
        QImage square(size.cx, size.cy, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter p(&square);
        // For example, a 12-pixel pixmap on a 16-pixel square is drawn at offset 2,2.
        p.drawImage((size.cx - image.width()) / 2, (size.cy - image.height()) / 2, image);
        p.end();
        image = square;
    }
    qt::DrawImage(canvas, r, image);
    return true;
}

} // namespace gui
