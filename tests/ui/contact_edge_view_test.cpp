// The diagnosis picture, rendered offscreen: the suspects' contacts are drawn in the
// suspect colour, the others not, and the pieces by their differing bytes.

#include <QImage>
#include <QtTest>

#include "operations/diagnosis/contact_diagnosis.h"
#include "ui/contact_edge_view.h"

namespace {

kestrel::Suspect suspect(const char* line, const char* contact) {
    kestrel::Suspect s;
    s.line = line;
    s.contact = contact;
    s.count = 100;
    s.share = 0.99;
    s.confidence = kestrel::Confidence::High;
    return s;
}

kestrel::Diagnosis md_diagnosis() {
    kestrel::Diagnosis diagnosis;
    diagnosis.console = kestrel::Console::MD;
    diagnosis.size = 1u << 20;
    diagnosis.piece_bytes = 128 * 1024;
    diagnosis.piece_differences = {0, 12, 0, 0, 131072, 0, 0, 0};
    diagnosis.differing_bytes = 12 + 131072;
    diagnosis.suspects = {suspect("D3", "A29")};
    diagnosis.suspects.push_back(suspect("D0+D8", "A20+A21"));
    diagnosis.suspects.back().kind = kestrel::SuspectKind::Bridge;
    diagnosis.advice = kestrel::DiagnosisAdvice::CleanNamedContacts;
    return diagnosis;
}

QColor colour_at(const QImage& image, const QRect& box) {
    // A corner inside the box, clear of the line name drawn at its centre.
    return image.pixelColor(box.left() + 2, box.top() + 2);
}

}  // namespace

class ContactEdgeViewTest : public QObject {
    Q_OBJECT

  private slots:
    void marks_the_suspects_contacts() {
        ContactEdgeView view;
        view.resize(view.sizeHint());
        view.set_diagnosis(md_diagnosis());
        const QImage image = view.grab().toImage();
        for (const char* contact : {"A29", "A20", "A21"}) {
            QVERIFY2(!view.contact_rect(contact).isEmpty(), contact);
            QCOMPARE(colour_at(image, view.contact_rect(contact)),
                     ContactEdgeView::suspect_colour());
        }
        for (const char* contact : {"A30", "B17", "A1"})
            QCOMPARE(colour_at(image, view.contact_rect(contact)),
                     ContactEdgeView::contact_colour());
        // A contact whose line a dump does not use is drawn apart, and named all the same.
        QCOMPARE(colour_at(image, view.contact_rect("B1")), ContactEdgeView::unused_colour());
        QVERIFY(view.contact_rect("A33").isEmpty());
        // The frame says the reads need seeing to; the sentence says what to do, and the
        // suspects' lines say what was counted.
        QCOMPARE(image.pixelColor(view.width() / 2, 1), ContactEdgeView::suspect_colour());
        QCOMPARE(view.advice(), QStringLiteral("Clean contact A29 (D3), A20+A21 (D0+D8), reseat "
                                               "the cartridge and dump again."));
        QCOMPARE(view.suspect_lines().first(),
                 QStringLiteral("D3 on contact A29: 100 flipped bits, 99.0 %"));
    }

    // Re-reads settled and a DAT or the checksum vouched for the image: the picture turns
    // green and says the image is good; a new diagnosis starts unverified again.
    void a_settled_and_verified_image_is_said_good() {
        ContactEdgeView view;
        view.set_diagnosis(md_diagnosis());
        view.resize(view.sizeHint());
        view.set_verified(true);
        const QImage image = view.grab().toImage();
        QCOMPARE(image.pixelColor(view.width() / 2, 1), ContactEdgeView::verified_colour());
        QVERIFY(colour_at(image, view.contact_rect("A29")) != ContactEdgeView::suspect_colour());
        QVERIFY(view.advice().startsWith(QStringLiteral(
            "The re-reads settled and the image was verified: the saved image is good.")));
        QVERIFY(view.advice().contains(QStringLiteral("A29 (D3)")));
        view.set_diagnosis(md_diagnosis());
        QVERIFY(!view.verified());
    }

    // The whole picture fits the height it asks for, at its least width too, where the
    // sentence wraps.
    void the_height_asked_holds_everything() {
        ContactEdgeView view;
        view.set_diagnosis(md_diagnosis());
        for (const QSize size : {view.sizeHint(), view.minimumSizeHint()}) {
            view.resize(size);
            QVERIFY(view.piece_rect(7).bottom() < size.height());
            QVERIFY(view.contact_rect("A32").right() < size.width());
        }
    }

    void colours_the_pieces_by_their_differing_bytes() {
        ContactEdgeView view;
        view.resize(view.sizeHint());
        view.set_diagnosis(md_diagnosis());
        const QImage image = view.grab().toImage();
        const QColor clean = colour_at(image, view.piece_rect(0));
        const QColor few = colour_at(image, view.piece_rect(1));
        const QColor all = colour_at(image, view.piece_rect(4));
        QCOMPARE(clean, ContactEdgeView::clean_piece_colour());
        QVERIFY(few != clean);
        QCOMPARE(all, ContactEdgeView::suspect_colour());
        QVERIFY(view.piece_rect(8).isEmpty());
    }

    void draws_the_sms_edge_by_its_numbers() {
        kestrel::Diagnosis diagnosis;
        diagnosis.console = kestrel::Console::SMS;
        diagnosis.piece_bytes = 16 * 1024;
        diagnosis.piece_differences.assign(16, 0);
        diagnosis.suspects = {suspect("D2", "22")};
        ContactEdgeView view;
        view.resize(view.sizeHint());
        view.set_diagnosis(diagnosis);
        const QImage image = view.grab().toImage();
        QCOMPARE(colour_at(image, view.contact_rect("22")), ContactEdgeView::suspect_colour());
        QCOMPARE(colour_at(image, view.contact_rect("23")), ContactEdgeView::contact_colour());
        QCOMPARE(colour_at(image, view.contact_rect("50")), ContactEdgeView::unused_colour());
        // Even contacts sit in the row above the odd ones.
        QVERIFY(view.contact_rect("2").top() < view.contact_rect("1").top());
        QVERIFY(view.contact_rect("50").isValid());
    }
};

QTEST_MAIN(ContactEdgeViewTest)
#include "contact_edge_view_test.moc"
