#ifndef TARVANE_UI_ZONE_ZONESCENE_H
#define TARVANE_UI_ZONE_ZONESCENE_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "ui/scene/Scene.h"
#include "ui/zone/CharacterTag.h"

#include <QFont>
#include <QString>
#include <QVector>

class CharacterActor;
class Game;
class RenderProgram;
class Zone;

// The game's zone seen from the player's camera: runs the world frame, turns keys and mouse
// into movement and camera control and lays out the location, log and name-tag texts.
class ZoneScene : public Scene
{
    Q_OBJECT

public:
    static constexpr float FAR_PLANE = 2000.0f;
    static constexpr float MAX_LOOK_PITCH = 85.0f;
    // Tags smaller than this many points are not drawn.
    static constexpr float MIN_TAG_SIZE = 8.0f;
    static constexpr float THIRD_PERSON_DISTANCE = 14.0f;

    explicit ZoneScene(Game *game);

    Game *game() const { return m_game; }
    int lightingMode() const { return m_lightingMode; }
    // 0 to 4, as RenderProgram::LightingMode; any mode but 0 switches lighting on.
    void setLightingMode(int mode);
    bool isDragging() const { return m_dragging; }
    // The texts of the last update.
    QString locText() const { return m_locText; }
    // The hint shown while no zone is entered; empty in a zone.
    QString hintText() const { return m_hintText; }
    // What the last frame still lacked (the zone, its uploads, a character's model), or an
    // empty text when everything in view was drawn.
    QString pendingContent() const;
    // Puts the camera behind the player at this distance, looking slightly down.
    void setThirdPerson(float distance);
    const QVector<CharacterTag> &tags() const { return m_tags; }

    void loadZone(QString path, QString name);
    // In the zone loaded: moves the player; otherwise loads the zone, ignoring the position.
    void gotoZone(const vec3 &pos, unsigned short zoneID);

    void init() override;
    void update() override;
    void draw() override;

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

    // How many of the newest log lines, of these heights, fit in the lower half of a viewport
    // this high.
    static int fittingLogLines(const QVector<int> &lineHeights, int viewportHeight);
    // The name tag of a character whose tag point is p, seen by a camera at eye; false when
    // it is too small, behind the camera or beyond the far plane.
    static bool makeTag(const QString &name, const vec3 &p, const vec3 &eye, const matrix4 &camera,
                        const matrix4 &projection, int width, int height, CharacterTag &tag);

signals:
    void loading();
    void loaded();
    void unloaded();
    // In the client: the user wants to type a chat line.
    void chatRequested();

public slots:
    void showZone(bool show);
    void showZoneObjects(bool show);
    void showZoneActors(bool show);
    void showSky(bool show);
    void showFog(bool show);
    void setFrustumCulling(bool enabled);
    void showSoundTriggers(bool show);
    void enableGPUSkinning(bool enabled);
    // Asks for the chat line, in the client only.
    void showTextInputDialog();
    void handleZoneLoading();
    void handleZoneLoaded();
    void handleZoneUnloaded();
    void handlePlayerEntered();
    void handlePlayerLeft();

private:
    bool playerInZone() const;
    void buildLocText();
    void buildHintText();
    void buildTags();
    void layoutText();
    void layoutLog();
    void drawFrame();
    void drawLoadingSky();
    void uploadWhileLoading();
    void addText(const QString &text, const QFont &font, Qt::GlobalColor color, double x, double y);

    Game *m_game;
    Zone *m_zone;
    CharacterActor *m_player;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    float m_startHeading = 0.0f;
    float m_startPitch = 0.0f;
    RenderProgram *m_staticProgram = nullptr;
    RenderProgram *m_actorProgram = nullptr;
    int m_lightingMode = 0;
    QFont m_locFont;
    QFont m_logFont;
    QString m_locText;
    QString m_hintText;
    QString m_pending = "the first frame";
    QVector<CharacterTag> m_tags;
};

#endif
