#ifndef TARVANE_UI_EXPORT_ZONEEXPORTMENU_H
#define TARVANE_UI_EXPORT_ZONEEXPORTMENU_H

#include <QObject>

class ZoneViewerWindow;

// The zone viewer's "Export Zone as glTF..." entry, which writes the loaded zone as a .glb
// file. A library of its own, so that the online client, whose window is the same, links no
// exporter. The window owns it.
class ZoneExportMenu : public QObject
{
    Q_OBJECT

public:
    explicit ZoneExportMenu(ZoneViewerWindow *window);

public slots:
    void exportZone();

private:
    ZoneViewerWindow *m_window;
};

#endif
