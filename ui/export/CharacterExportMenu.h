#ifndef TARVANE_UI_EXPORT_CHARACTEREXPORTMENU_H
#define TARVANE_UI_EXPORT_CHARACTEREXPORTMENU_H

#include <QObject>

class CharacterViewerWindow;

// The character viewer's "Export Model as glTF..." entry, which writes the shown model with
// all its skins as a .glb file. The window owns it.
class CharacterExportMenu : public QObject
{
    Q_OBJECT

public:
    explicit CharacterExportMenu(CharacterViewerWindow *window);

public slots:
    void exportModel();

private:
    // The archive the shown pack came from, looked for where it was opened, in the asset
    // directory, else where the user points; empty when the user gives none.
    QString findArchive(const QString &packName) const;

    CharacterViewerWindow *m_window;
};

#endif
