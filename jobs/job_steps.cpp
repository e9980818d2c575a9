#include "jobs/job_steps.h"

#include <QTextCodec>
#include <cstring>

namespace kestrel {

namespace {

// UTF-8 text of a byte field that ends at its first zero byte or at its end.
QString utf8_field(const void* bytes, std::size_t capacity) {
    const char* text = static_cast<const char*>(bytes);
    const void* end = std::memchr(text, 0, capacity);
    const std::size_t length = end ? static_cast<const char*>(end) - text : capacity;
    return QString::fromUtf8(text, static_cast<int>(length));
}

}  // namespace

QString volume_label_text() {
    return utf8_field(device_link.volume_label, sizeof device_link.volume_label);
}

QString firmware_id_text() {
    return utf8_field(device_link.firmware_id, sizeof device_link.firmware_id);
}

QString gbk_text(const char* bytes) {
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    return gbk->toUnicode(bytes);
}

QString hex_text(std::uint32_t value) {
    return QString::number(value, 16);
}

}  // namespace kestrel
