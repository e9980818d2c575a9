#include "ui/contact_edge_view.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "cartridge/edge_contacts.h"

namespace {

constexpr int kMargin = 8;
constexpr int kRowLabel = 22;  // room for the row's name left of the contacts
constexpr int kContactHeight = 34;
constexpr int kRowGap = 18;  // between the two rows: the numbers of the lower row
constexpr int kStripHeight = 22;
constexpr int kTextLine = 16;

}  // namespace

ContactEdgeView::ContactEdgeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ContactEdgeView::set_diagnosis(const kestrel::Diagnosis& diagnosis) {
    diagnosis_ = diagnosis;
    updateGeometry();
    update();
}

QColor ContactEdgeView::suspect_colour() {
    return QColor(200, 32, 32);
}

QColor ContactEdgeView::contact_colour() {
    return QColor(214, 176, 80);
}

QColor ContactEdgeView::clean_piece_colour() {
    return QColor(120, 170, 120);
}

QSize ContactEdgeView::sizeHint() const {
    return {kMargin * 2 + kRowLabel + 32 * 26, 320};
}

QSize ContactEdgeView::minimumSizeHint() const {
    return {kMargin * 2 + kRowLabel + 32 * 14, 260};
}

int ContactEdgeView::contact_width() const {
    const int row = int(kestrel::edge_row_length(diagnosis_.console));
    return std::max(6, (width() - 2 * kMargin - kRowLabel) / row);
}

QRect ContactEdgeView::contact_rect(const QString& contact) const {
    const auto& contacts = kestrel::edge_contacts(diagnosis_.console);
    const int row_length = int(kestrel::edge_row_length(diagnosis_.console));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (QString::fromUtf8(contacts[i].contact.data(), int(contacts[i].contact.size())) !=
            contact)
            continue;
        // MD: row B (the front) above row A, each from 1 on the left. SMS: the even
        // contacts (front) above the odd ones, 1 and 2 on the left.
        int row = 0;
        int column = 0;
        if (diagnosis_.console == kestrel::Console::MD) {
            row = int(i) < row_length ? 1 : 0;
            column = int(i) % row_length;
        } else {
            row = i % 2 == 0 ? 1 : 0;
            column = int(i) / 2;
        }
        const int x = kMargin + kRowLabel + column * contact_width();
        const int y = kMargin + kTextLine + row * (kContactHeight + kRowGap);
        return {x + 1, y, contact_width() - 2, kContactHeight};
    }
    return {};
}

QRect ContactEdgeView::strip_area() const {
    const int top = kMargin + kTextLine + 2 * kContactHeight + kRowGap + kTextLine + 22;
    return {kMargin + kRowLabel, top, width() - 2 * kMargin - kRowLabel, kStripHeight};
}

QRect ContactEdgeView::piece_rect(int piece) const {
    const int pieces = int(diagnosis_.piece_differences.size());
    if (piece < 0 || piece >= pieces)
        return {};
    const QRect strip = strip_area();
    const int left = strip.left() + strip.width() * piece / pieces;
    const int right = strip.left() + strip.width() * (piece + 1) / pieces;
    return {left, strip.top(), std::max(1, right - left - (pieces < 64 ? 1 : 0)), strip.height()};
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

void ContactEdgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QFont small = font();
    small.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.75));

    const auto& contacts = kestrel::edge_contacts(diagnosis_.console);
    const bool md = diagnosis_.console == kestrel::Console::MD;
    painter.drawText(QRect(kMargin, kMargin, width(), kTextLine), Qt::AlignLeft | Qt::AlignVCenter,
                     md ? tr("MD cartridge edge (front row B above row A)")
                        : tr("SMS cartridge edge (even contacts above odd)"));
    painter.setFont(small);
    for (const kestrel::EdgeContact& contact : contacts) {
        const QString name = QString::fromUtf8(contact.contact.data(), int(contact.contact.size()));
        const QRect box = contact_rect(name);
        const bool suspect = is_suspect(name);
        painter.fillRect(box, suspect ? suspect_colour() : contact_colour());
        painter.setPen(palette().windowText().color());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        // The contact's number, without its row letter, under its box.
        const QString number = md ? name.mid(1) : name;
        painter.setPen(suspect ? suspect_colour() : palette().windowText().color());
        painter.drawText(QRect(box.left() - 4, box.bottom() + 1, box.width() + 8, kTextLine),
                         Qt::AlignHCenter | Qt::AlignTop, number);
        // The line it carries, inside the box, upright when there is room.
        if (!contact.line.empty() && box.width() >= 14) {
            painter.save();
            painter.translate(box.center());
            painter.rotate(-90);
            painter.setPen(suspect ? Qt::white : QColor(60, 45, 10));
            painter.drawText(QRect(-box.height() / 2, -box.width() / 2, box.height(), box.width()),
                             Qt::AlignCenter,
                             QString::fromUtf8(contact.line.data(), int(contact.line.size())));
            painter.restore();
        }
    }
    painter.setPen(palette().windowText().color());
    if (md) {
        painter.drawText(QRect(kMargin, contact_rect("B1").top(), kRowLabel, kContactHeight),
                         Qt::AlignVCenter, "B");
        painter.drawText(QRect(kMargin, contact_rect("A1").top(), kRowLabel, kContactHeight),
                         Qt::AlignVCenter, "A");
    }

    const QRect strip = strip_area();
    painter.drawText(
        QRect(kMargin, strip.top() - kTextLine - 2, width(), kTextLine),
        Qt::AlignLeft | Qt::AlignVCenter,
        tr("Pieces of %1 KiB, coloured by differing bytes").arg(diagnosis_.piece_bytes / 1024));
    for (int piece = 0; piece < int(diagnosis_.piece_differences.size()); ++piece)
        painter.fillRect(piece_rect(piece), piece_colour(diagnosis_.piece_differences[piece]));

    // The suspects in words, under the strip.
    int y = strip.bottom() + 8;
    painter.setFont(font());
    for (const kestrel::Suspect& suspect : diagnosis_.suspects) {
        const QString text = suspect.line.empty()
                                 ? tr("No data in %1 pieces: contacts %2")
                                       .arg(suspect.count)
                                       .arg(QString::fromStdString(suspect.contact))
                                 : tr("%1 on contact %2: %3 (%4 %)")
                                       .arg(QString::fromStdString(suspect.line),
                                            QString::fromStdString(suspect.contact))
                                       .arg(suspect.count)
                                       .arg(suspect.share * 100.0, 0, 'f', 1);
        painter.setPen(suspect_colour());
        painter.drawText(QRect(kMargin, y, width() - 2 * kMargin, kTextLine + 2),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        y += kTextLine + 2;
    }
    if (diagnosis_.suspects.empty() && diagnosis_.differing_bytes != 0) {
        painter.setPen(palette().windowText().color());
        painter.drawText(QRect(kMargin, y, width() - 2 * kMargin, kTextLine + 2),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         tr("%1 bytes differ; too few or too scattered to name a contact")
                             .arg(diagnosis_.differing_bytes));
    }
}
