#pragma once
// The file Dump proposes: a name from the cartridge's title, fit for the file systems of
// Linux and Windows, in the folder the last dump went to.

#include <QString>

namespace kestrel {

// `title` as a file name without extension: characters that Windows or Linux refuse
// (/ \ : * ? " < > | and control characters) become spaces, runs of blanks one space,
// leading and trailing dots and blanks go, and the name is cut to a length every file
// system takes. A Windows device name (CON, NUL, COM1, ...) gets a "_" behind it. Empty
// when nothing usable is left.
QString safe_file_name(const QString& title);

// `folder`/<safe title><extension>, or `folder` alone when the title gives no name.
QString proposed_dump_path(const QString& folder, const QString& title, const QString& extension);

// `path` as the save dialog returned it, with `extension` (".md") added when its file name
// has none: a name typed without one ("demo-2") is saved as the filter says ("demo-2.md"),
// so that verify can tell its console and the next dialog lists it. A name with an
// extension of its own stays as typed.
QString with_extension(const QString& path, const QString& extension);

// The folder the last dump was saved in, while it exists; "." (the working folder) before
// the first dump or once that folder is gone. Remembered across runs (QSettings).
QString last_dump_folder();
// Remembers the folder of `image_path` for the next dump.
void remember_dump_folder(const QString& image_path);

}  // namespace kestrel
