#include "ui/contact_edge_view.h"

#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

#include "cartridge/edge_contacts.h"

namespace {

constexpr int kMargin = 8;
constexpr int kStripHeight = 22;
constexpr int kSwatch = 14;
constexpr int kFrame = 3;  // the frame in the state's colour

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}

// What a suspect's count counts.
QString count_unit(kestrel::SuspectKind kind) {
    switch (kind) {
        case kestrel::SuspectKind::DataLine:
            return ContactEdgeView::tr("flipped bits");
        case kestrel::SuspectKind::AddressLine:
        case kestrel::SuspectKind::DeadAddress:
            return ContactEdgeView::tr("units read from another address");
        case kestrel::SuspectKind::Bridge:
            return ContactEdgeView::tr("units where both lines read the same");
        case kestrel::SuspectKind::NoData:
            return ContactEdgeView::tr("pieces without data");
        case kestrel::SuspectKind::BankBit:
        case kestrel::SuspectKind::MapperWrite:
            return ContactEdgeView::tr("banks");
        case kestrel::SuspectKind::StuckData:
            break;
    }
    return ContactEdgeView::tr("bytes with the line stuck");
}

// The named suspects' contacts as the advice names them: "A29 (D3), A20+A21 (D0+D8)".
QString named_contacts(const kestrel::Diagnosis& diagnosis) {
    QStringList named;
    for (const kestrel::Suspect& suspect : diagnosis.suspects) {
        if (suspect.kind == kestrel::SuspectKind::NoData || suspect.contact.empty())
            continue;
        named << QString::fromStdString(suspect.contact) + QStringLiteral(" (") +
                     QString::fromStdString(suspect.line) + QLatin1Char(')');
    }
    return named.join(QStringLiteral(", "));
}

struct LegendItem {
    QColor colour;
    QString text;
};

}  // namespace

ContactEdgeView::ContactEdgeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ContactEdgeView::set_diagnosis(const kestrel::Diagnosis& diagnosis) {
    diagnosis_ = diagnosis;
    verified_ = false;
    updateGeometry();
    update();
}

void ContactEdgeView::set_verified(bool verified) {
    verified_ = verified;
    updateGeometry();
    update();
}

QColor ContactEdgeView::suspect_colour() {
    return QColor(200, 32, 32);
}

QColor ContactEdgeView::contact_colour() {
    return QColor(232, 200, 110);
}

QColor ContactEdgeView::unused_colour() {
    return QColor(214, 214, 214);
}

QColor ContactEdgeView::clean_piece_colour() {
    return QColor(120, 170, 120);
}

QColor ContactEdgeView::verified_colour() {
    return QColor(30, 130, 60);
}

QColor ContactEdgeView::marked_colour() const {
    // Verified, a suspect is still worth cleaning, but no longer an alarm.
    return verified_ ? QColor(220, 130, 20) : suspect_colour();
}

int ContactEdgeView::line_height() const {
    return fontMetrics().height() + 4;
}

int ContactEdgeView::row_label_width() const {
    const bool md = diagnosis_.console == kestrel::Console::MD;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return std::max(metrics.horizontalAdvance(md ? tr("B") : tr("front")),
                    metrics.horizontalAdvance(md ? tr("A") : tr("back"))) +
           10;
}

int ContactEdgeView::contact_height() const {
    // Room for the longest name, drawn upright along the contact.
    int longest = 0;
    for (const kestrel::EdgeContact& contact : kestrel::edge_contacts(diagnosis_.console))
        longest = std::max(longest, fontMetrics().horizontalAdvance(text_of(
                                        contact.line.empty() ? contact.unused : contact.line)));
    return std::max(40, longest + 10);
}

int ContactEdgeView::contact_width(int width) const {
    const int row = int(kestrel::edge_row_length(diagnosis_.console));
    return std::max(fontMetrics().ascent() + 3, (width - 2 * kMargin - row_label_width()) / row);
}

QRect ContactEdgeView::advice_rect(int width, int top) const {
    QFont bold = font();
    bold.setBold(true);
    const QRect room(kMargin, top, std::max(1, width - 2 * kMargin), 1000);
    const QRect needed = QFontMetrics(bold).boundingRect(room, Qt::TextWordWrap, advice());
    return {kMargin, top, room.width(), needed.height() + 4};
}

ContactEdgeView::Rows ContactEdgeView::rows(int width) const {
    const int line = line_height();
    Rows r{};
    int y = kMargin;
    r.title = y;
    y += line;
    // What to do comes first, where a small window shows it without scrolling.
    r.advice = y;
    y += advice_rect(width, y).height() + 4;
    r.front = y;
    y += contact_height() + line;
    r.back = y;
    y += contact_height() + line + 4;
    r.legend = y;
    // The legend's items flow over as many lines as the width asks.
    int x = kMargin;
    int lines = 1;
    for (const QString& text :
         {tr("suspect: clean it"), tr("a line the dump reads"), tr("a line a dump does not use")}) {
        const int item = kSwatch + 4 + fontMetrics().horizontalAdvance(text) + 16;
        if (x > kMargin && x + item > width - kMargin) {
            x = kMargin;
            ++lines;
        }
        x += item;
    }
    y += lines * line + 4;
    r.strip_label = y;
    y += line;
    r.strip = y;
    y += kStripHeight + 6;
    r.suspects = y;
    y += line * int(suspect_lines().size());
    r.bottom = y + kMargin;
    return r;
}

QSize ContactEdgeView::sizeHint() const {
    const int row = int(kestrel::edge_row_length(diagnosis_.console));
    const int width = 2 * kMargin + row_label_width() + row * (fontMetrics().height() + 8);
    return {width, rows(width).bottom};
}

QSize ContactEdgeView::minimumSizeHint() const {
    const int row = int(kestrel::edge_row_length(diagnosis_.console));
    const int width = 2 * kMargin + row_label_width() + row * (fontMetrics().ascent() + 3);
    return {width, rows(width).bottom};
}

QRect ContactEdgeView::contact_rect(const QString& contact) const {
    const auto& contacts = kestrel::edge_contacts(diagnosis_.console);
    const int row_length = int(kestrel::edge_row_length(diagnosis_.console));
    const Rows r = rows(width());
    const int cw = contact_width(width());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (text_of(contacts[i].contact) != contact)
            continue;
        // MD: row B (the front) above row A, each from 1 on the left. SMS: the even
        // contacts (front) above the odd ones, 1 and 2 on the left.
        bool front = false;
        int column = 0;
        if (diagnosis_.console == kestrel::Console::MD) {
            front = int(i) >= row_length;
            column = int(i) % row_length;
        } else {
            front = i % 2 == 1;
            column = int(i) / 2;
        }
        const int x = kMargin + row_label_width() + column * cw;
        return {x + 1, front ? r.front : r.back, cw - 2, contact_height()};
    }
    return {};
}

QRect ContactEdgeView::piece_rect(int piece) const {
    const int pieces = int(diagnosis_.piece_differences.size());
    if (piece < 0 || piece >= pieces)
        return {};
    const int left_edge = kMargin + row_label_width();
    const int strip_width = width() - kMargin - left_edge;
    const int left = left_edge + strip_width * piece / pieces;
    const int right = left_edge + strip_width * (piece + 1) / pieces;
    return {left, rows(width()).strip, std::max(1, right - left - (pieces < 64 ? 1 : 0)),
            kStripHeight};
}

bool ContactEdgeView::is_suspect(const QString& contact) const {
    for (const kestrel::Suspect& suspect : diagnosis_.suspects) {
        // "A20+A21" for a bridge, "B17 B16 A2" for no data.
        const QStringList named =
            QString::fromStdString(suspect.contact)
                .split(QRegularExpression(QStringLiteral("[+ ]")), Qt::SkipEmptyParts);
        if (named.contains(contact))
            return true;
    }
    return false;
}

// From pale yellow (a byte) to the suspects' red (the whole piece), on a logarithmic scale.
QColor ContactEdgeView::piece_colour(std::uint32_t differing) const {
    if (differing == 0)
        return clean_piece_colour();
    const double full = std::log2(double(std::max<std::uint32_t>(2, diagnosis_.piece_bytes)));
    const double t = std::clamp(std::log2(double(differing) + 1) / full, 0.0, 1.0);
    const QColor low(240, 220, 110);
    const QColor high = suspect_colour();
    return QColor(int(low.red() + (high.red() - low.red()) * t),
                  int(low.green() + (high.green() - low.green()) * t),
                  int(low.blue() + (high.blue() - low.blue()) * t));
}

QStringList ContactEdgeView::suspect_lines() const {
    QStringList lines;
    for (const kestrel::Suspect& suspect : diagnosis_.suspects) {
        const QString numbers = tr("%1 %2, %3 %")
                                    .arg(suspect.count)
                                    .arg(count_unit(suspect.kind))
                                    .arg(suspect.share * 100.0, 0, 'f', 1);
        lines << (suspect.line.empty()
                      ? tr("No data on contacts %1: %2")
                            .arg(QString::fromStdString(suspect.contact), numbers)
                      : tr("%1 on contact %2: %3")
                            .arg(QString::fromStdString(suspect.line),
                                 QString::fromStdString(suspect.contact), numbers));
    }
    if (diagnosis_.suspects.empty() && diagnosis_.differing_bytes != 0)
        lines << tr("%1 bytes differ; too few or too scattered to name a contact")
                     .arg(diagnosis_.differing_bytes);
    return lines;
}

QString ContactEdgeView::advice() const {
    const QString named = named_contacts(diagnosis_);
    if (verified_) {
        return named.isEmpty()
                   ? tr("The re-reads settled and the image was verified: the saved image is "
                        "good. Cleaning the contacts would spare re-reads next time.")
                   : tr("The re-reads settled and the image was verified: the saved image is "
                        "good. Cleaning contact %1 would spare re-reads next time.")
                         .arg(named);
    }
    switch (diagnosis_.advice) {
        case kestrel::DiagnosisAdvice::None:
            return QString();
        case kestrel::DiagnosisAdvice::CheckSeating: {
            const auto no_data = std::find_if(
                diagnosis_.suspects.begin(), diagnosis_.suspects.end(),
                [](const kestrel::Suspect& s) { return s.kind == kestrel::SuspectKind::NoData; });
            return tr("Reseat the cartridge and dump again; if pieces still read no data, clean "
                      "the contacts of /CE, /OE and +5V (%1).")
                .arg(no_data != diagnosis_.suspects.end() ? QString::fromStdString(no_data->contact)
                                                          : QString());
        }
        case kestrel::DiagnosisAdvice::CleanNamedContacts:
            if (!named.isEmpty())
                return tr("Clean contact %1, reseat the cartridge and dump again.").arg(named);
            break;
        case kestrel::DiagnosisAdvice::CleanAndReseat:
            break;
    }
    return tr("Clean the contacts, reseat the cartridge and dump again.");
}

void ContactEdgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const Rows r = rows(width());
    const int line = line_height();
    const QColor text = palette().windowText().color();
    const QColor state = verified_ ? verified_colour() : suspect_colour();
    painter.fillRect(QRect(0, 0, width(), kFrame), state);

    const bool md = diagnosis_.console == kestrel::Console::MD;
    painter.setPen(text);
    painter.drawText(QRect(kMargin, r.title, width() - 2 * kMargin, line),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     md ? tr("MD cartridge edge: row B on the front (the label's side), row A on "
                             "the back")
                        : tr("SMS cartridge edge: even contacts on the front (the label's side), "
                             "odd on the back"));

    QFont bold = font();
    bold.setBold(true);
    for (const kestrel::EdgeContact& contact : kestrel::edge_contacts(diagnosis_.console)) {
        const QString name = text_of(contact.contact);
        const QRect box = contact_rect(name);
        const bool suspect = is_suspect(name);
        const bool used = !contact.line.empty();
        painter.fillRect(box, suspect ? marked_colour()
                              : used  ? contact_colour()
                                      : unused_colour());
        painter.setPen(text);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // The line it carries, upright along the contact, in the window's own font.
        painter.save();
        painter.translate(box.center());
        painter.rotate(-90);
        painter.setPen(suspect ? QColor(Qt::white) : used ? QColor(32, 24, 0) : QColor(80, 80, 80));
        painter.drawText(QRect(-box.height() / 2, -box.width() / 2, box.height(), box.width()),
                         Qt::AlignCenter, text_of(used ? contact.line : contact.unused));
        painter.restore();
        // The contact's number, without its row letter, under its box; contact 1 in bold.
        const QString number = md ? name.mid(1) : name;
        painter.setFont(number == QLatin1String("1") ? bold : font());
        painter.setPen(suspect ? marked_colour() : text);
        painter.drawText(QRect(box.left() - 6, box.bottom() + 1, box.width() + 12, line),
                         Qt::AlignHCenter | Qt::AlignTop, number);
        painter.setFont(font());
    }
    painter.setPen(text);
    painter.setFont(bold);
    painter.drawText(QRect(kMargin, r.front, row_label_width(), contact_height()),
                     Qt::AlignLeft | Qt::AlignVCenter, md ? tr("B") : tr("front"));
    painter.drawText(QRect(kMargin, r.back, row_label_width(), contact_height()),
                     Qt::AlignLeft | Qt::AlignVCenter, md ? tr("A") : tr("back"));
    painter.setFont(font());

    // The legend, flowing over lines as rows() counted them.
    const std::vector<LegendItem> legend = {{marked_colour(), tr("suspect: clean it")},
                                            {contact_colour(), tr("a line the dump reads")},
                                            {unused_colour(), tr("a line a dump does not use")}};
    int x = kMargin;
    int y = r.legend;
    for (const LegendItem& item : legend) {
        const int width_needed = kSwatch + 4 + fontMetrics().horizontalAdvance(item.text) + 16;
        if (x > kMargin && x + width_needed > width() - kMargin) {
            x = kMargin;
            y += line;
        }
        const QRect swatch(x, y + (line - kSwatch) / 2, kSwatch, kSwatch);
        painter.fillRect(swatch, item.colour);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.drawText(QRect(x + kSwatch + 4, y, width_needed, line),
                         Qt::AlignLeft | Qt::AlignVCenter, item.text);
        x += width_needed;
    }

    painter.drawText(QRect(kMargin, r.strip_label, width() - 2 * kMargin, line),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     tr("The image in pieces of %1 KiB: green where the reads agree, yellow to "
                        "red as more bytes differ")
                         .arg(diagnosis_.piece_bytes / 1024));
    for (int piece = 0; piece < int(diagnosis_.piece_differences.size()); ++piece)
        painter.fillRect(piece_rect(piece), piece_colour(diagnosis_.piece_differences[piece]));

    painter.setPen(marked_colour());
    y = r.suspects;
    for (const QString& suspect : suspect_lines()) {
        painter.drawText(QRect(kMargin, y, width() - 2 * kMargin, line),
                         Qt::AlignLeft | Qt::AlignVCenter, suspect);
        y += line;
    }
    painter.setFont(bold);
    painter.setPen(verified_ ? verified_colour() : text);
    painter.drawText(advice_rect(width(), r.advice), Qt::TextWordWrap | Qt::AlignLeft, advice());
}
