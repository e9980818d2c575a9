/*
 * Builds a fixed tab in its constructor: labels stacked in one framed group box, the last three of
 * them links. The addresses come from constants and are wrapped in HTML anchors, which link_label
 * makes clickable.
 */
#include "ui/tab_about.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

#include "ui/about_links.h"

namespace {

// A label that hands a click on its link to the desktop's browser or mail program.
QLabel* link_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this a click would only emit linkActivated, which nothing here is connected to.
    label->setOpenExternalLinks(true);
    return label;
}

}  // namespace

TabAbout::TabAbout(QWidget* parent) : QWidget(parent) {
    // Giving the layout its widget installs it there, so no setLayout call is needed; the frame's
    // layout below works the same way.
    main_layout = new QVBoxLayout(this);

    frame = new QGroupBox(tr("Kestrel Cartridge Driver/Dumper"), this);
    frame_layout = new QVBoxLayout(frame);

    // The toolkit version is the one the program runs with.
    auto* credits_label = new QLabel(tr("* Squirrel 3.1 stable") + QStringLiteral("\n\n") +
                                         tr("* Qt ") + QString::fromLatin1(qVersion()),
                                     frame);
    frame_layout->addWidget(credits_label);

    title_label = new QLabel(tr("Kestrel Cartridge Dumper"), frame);
    frame_layout->addWidget(title_label);

    notice_label = new QLabel(
        QStringLiteral("Reads Mega Drive and Master System cartridges into ROM image files.\n"
                       "Free to use, copy and share."),
        frame);
    frame_layout->addWidget(notice_label);

    const QString web = QString::fromLatin1(kestrel::kWebSiteAddress);
    // arg replaces both %1 marks, so the address serves as link target and as visible text.
    web_label = link_label(tr("Web site: ") + QStringLiteral("<a href=%1>%1</a>").arg(web), frame);
    frame_layout->addWidget(web_label);

    const QString forum = QString::fromLatin1(kestrel::kForumAddress);
    forum_label =
        link_label(tr("Support BBS : ") + QStringLiteral("<a href=%1>%1</a>").arg(forum), frame);
    frame_layout->addWidget(forum_label);

    const QString email = QString::fromLatin1(kestrel::kSupportEmail);
    auto* email_label =
        link_label(tr("Email: ") + QStringLiteral("<a href='mailto:%1'>%1</a>").arg(email), frame);
    frame_layout->addWidget(email_label);

    // The stretch takes up spare height and keeps the labels together at the top.
    frame_layout->addStretch(0);
    main_layout->addWidget(frame);
}
