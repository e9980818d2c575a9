#pragma once
// A picture of a contact diagnosis: the cartridge edge with every contact numbered and
// named (its front and back rows marked), the suspects marked, a legend, a strip of the
// image's pieces coloured by how many bytes differed, and a sentence that says what to do.
// When the re-reads settled and the image was verified, it says the image is good and
// turns from red to green. Self-contained: it shows whatever diagnosis it is given.

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "operations/diagnosis/contact_diagnosis.h"

class ContactEdgeView : public QWidget {
    Q_OBJECT

  public:
    explicit ContactEdgeView(QWidget* parent = nullptr);

    // Shows `diagnosis` (its console's edge, its suspects, its pieces), not yet verified.
    void set_diagnosis(const kestrel::Diagnosis& diagnosis);
    const kestrel::Diagnosis& diagnosis() const { return diagnosis_; }
    // The dump the diagnosis came from settled by re-reads and a DAT, the catalogue or the
    // checksum vouched for its image: the picture says the image is good.
    void set_verified(bool verified);
    bool verified() const { return verified_; }

    // The sentence under the picture: what to do, or that the image is good.
    QString advice() const;
    // The suspects in words, one line each, with their units.
    QStringList suspect_lines() const;

    // Where contact `contact` ("A29", "17") is drawn; empty for a contact the edge lacks.
    QRect contact_rect(const QString& contact) const;
    // Where piece `piece` of the strip is drawn; empty past the last.
    QRect piece_rect(int piece) const;

    // The colours of a suspect's contact, a contact whose line a dump reads, one whose line
    // it does not use, a piece without differences, and the verified state.
    static QColor suspect_colour();
    static QColor contact_colour();
    static QColor unused_colour();
    static QColor clean_piece_colour();
    static QColor verified_colour();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The rows of the picture, top to bottom, for a width.
    struct Rows {
        int title;        // the caption naming the edge's faces
        int advice;       // the sentence, wrapped
        int front;        // the boxes of the front row, then its numbers
        int back;         // the boxes of the back row, then its numbers
        int legend;       // the colours' legend
        int strip_label;  // what the strip shows
        int strip;        // the pieces
        int suspects;     // a line per suspect
        int bottom;
    };
    Rows rows(int width) const;
    int line_height() const;
    int row_label_width() const;
    int contact_height() const;
    int contact_width(int width) const;
    QRect advice_rect(int width, int top) const;

    bool is_suspect(const QString& contact) const;
    QColor piece_colour(std::uint32_t differing) const;
    QColor marked_colour() const;  // the suspects' colour in the current state

    kestrel::Diagnosis diagnosis_;
    bool verified_ = false;
};
