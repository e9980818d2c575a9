#pragma once
// A picture of a contact diagnosis: the cartridge edge with its contacts numbered and the
// suspects marked, beside a strip of the image's pieces coloured by how many bytes
// differed. Self-contained: it shows whatever diagnosis it is given.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include "operations/contact_diagnosis.h"

class ContactEdgeView : public QWidget {
    Q_OBJECT

  public:
    explicit ContactEdgeView(QWidget* parent = nullptr);

    // Shows `diagnosis` (its console's edge, its suspects, its pieces).
    void set_diagnosis(const kestrel::Diagnosis& diagnosis);
    const kestrel::Diagnosis& diagnosis() const { return diagnosis_; }

    // Where contact `contact` ("A29", "17") is drawn; empty for a contact the edge lacks.
    QRect contact_rect(const QString& contact) const;
    // Where piece `piece` of the strip is drawn; empty past the last.
    QRect piece_rect(int piece) const;

    // The colours of a suspect's contact, a plain contact and a piece without differences.
    static QColor suspect_colour();
    static QColor contact_colour();
    static QColor clean_piece_colour();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool is_suspect(const QString& contact) const;
    QColor piece_colour(std::uint32_t differing) const;
    int contact_width() const;
    QRect strip_area() const;

    kestrel::Diagnosis diagnosis_;
};
