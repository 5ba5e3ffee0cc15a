#pragma once
// Text crosses into Qt as UTF-8, the code page of a Linux system. The core keeps bytes; a text shown to
// the user and handed back unchanged is compared with SameText, so an untouched field keeps its bytes.
#include <QString>
#include <string>
#include <string_view>

namespace tarnwick {

inline QString ToQ(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string FromQ(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}
inline bool SameText(const QString& shown, std::string_view bytes) {
    return shown == ToQ(bytes);
}

}  // namespace tarnwick
