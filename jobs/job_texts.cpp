#include "jobs/job_texts.h"

#include <QFile>
#include <QTextCodec>

#include "catalog/printable_text.h"

namespace kestrel {

QString utf8_text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

QString shown_text(const std::string& bytes) {
    return utf8_text(printable(bytes));
}

QString gbk_text(const char* bytes) {
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    return gbk->toUnicode(bytes);
}

QString hex_text(std::uint32_t value) {
    return QString::number(value, 16);
}

std::string file_system_path(const QString& path) {
#ifdef _WIN32
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace kestrel
