#pragma once
// What Play asks the user: whether to play an image nothing vouches for, and after a game
// saved, whether to write the new save onto the cartridge. The window asks through this
// interface; the program answers with message boxes, the tests with their own answers.

#include <QString>

class QWidget;

class PlayPrompts {
  public:
    virtual ~PlayPrompts() = default;
    // Nothing vouches for the image `image`: true to play it all the same.
    virtual bool play_unvouched(QWidget* parent, const QString& image) = 0;
    // "The game saved. Write the new save onto the cartridge?", `versions` naming both
    // versions' times and SHA-1s: true to write it.
    virtual bool write_back(QWidget* parent, const QString& versions) = 0;
};

class DialogPlayPrompts : public PlayPrompts {
  public:
    bool play_unvouched(QWidget* parent, const QString& image) override;
    bool write_back(QWidget* parent, const QString& versions) override;
};
