// Renders the diagnosis picture for the README: a synthetic 1 MiB MD image read twice with a
// dirty D3 contact, diagnosed and drawn offscreen into the PNG file given.
//
// Usage: QT_QPA_PLATFORM=offscreen contact_edge_picture OUTPUT.png

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <random>
#include <vector>

#include "operations/contact_diagnosis.h"
#include "ui/contact_edge_view.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: contact_edge_picture OUTPUT.png\n");
        return 2;
    }
    std::mt19937 random(29);
    std::vector<std::uint8_t> good(1u << 20);
    for (auto& byte : good)
        byte = std::uint8_t(random());
    std::vector<std::uint8_t> first = good, second = good;
    // D3 is the odd byte's bit 3; the dirty contact reads 1, more often in the middle pieces.
    std::bernoulli_distribution dirty(0.004);
    std::bernoulli_distribution dirtier(0.03);
    for (std::size_t at = 1; at < good.size(); at += 2) {
        const bool middle = at >= (3u << 17) && at < (5u << 17);
        if (middle ? dirtier(random) : dirty(random))
            first[at] |= 0x08;
        if (dirty(random))
            second[at] |= 0x08;
    }
    const kestrel::Diagnosis diagnosis =
        kestrel::diagnose_reads(kestrel::Console::MD, second.data(), first.data(), good.size());
    ContactEdgeView view;
    view.resize(view.sizeHint());
    view.set_diagnosis(diagnosis);
    return view.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
