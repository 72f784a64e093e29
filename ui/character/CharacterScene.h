#ifndef TARVANE_UI_CHARACTER_CHARACTERSCENE_H
#define TARVANE_UI_CHARACTER_CHARACTERSCENE_H

#include "core/math/AABox.h"
#include "core/math/Vectors.h"
#include "ui/character/ActorInfo.h"
#include "ui/scene/Scene.h"

#include <QString>
#include <QVector>

class Camera;
class CharacterActor;
class CharacterModel;
class CharacterPack;
class Game;
class RenderProgram;
class WLDModelSkin;

// One character model at a time in front of a fixed camera, animated and skinned where the
// skinning mode says. Lists every character model of the game's character packs.
class CharacterScene : public Scene
{
    Q_OBJECT

public:
    enum SkinningMode
    {
        SoftwareSkinning = 0,
        HardwareSkinningUniform = 1,
        HardwareSkinningTexture = 2
    };

    explicit CharacterScene(Game *game);
    ~CharacterScene() override;

    Game *game() const { return m_game; }
    SkinningMode skinningMode() const { return m_skinningMode; }
    void setSkinningMode(SkinningMode mode) { m_skinningMode = mode; }
    int selectedActor() const { return m_selectedActor; }
    QString selectedAnimName() const { return m_selectedAnimName; }
    void setSelectedAnimName(QString name);
    // Sorted by display name.
    const QVector<ActorInfo> &actors() const { return m_actors; }
    // The character shown: the zone's player character, given each model in turn.
    CharacterActor *actor() const { return m_actor; }

    vec3 offset() const { return m_offset; }
    // Degrees about x, y and z.
    vec3 rotation() const { return m_rotation; }
    float scale() const { return m_scale; }
    // The model point at the centre of the view: the centre of the shown skin's bounds.
    vec3 center() const { return m_center; }
    // Scales and places the shown model so that its bounds fit in the view.
    void frameModel();
    // Bounds of the model in its rest pose, holding every vertex of the skin.
    static AABox poseBounds(const CharacterModel *model, const WLDModelSkin *skin);

    // Loads the archive as a character pack of the game; null when it holds none.
    CharacterPack *loadCharacters(QString path);
    // Unloads every pack of the game.
    void clear();

    void update() override;
    void draw() override;

    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

signals:
    void actorListUpdated();

public slots:
    void setSelectedActor(int i);
    void setSelectedSkinID(int id);

private:
    enum RenderMode
    {
        Basic,
        Skinned
    };

    void updateActorList();
    void setEquipment(unsigned material);
    RenderProgram *program(RenderMode mode) const;

    Camera *m_camera;
    CharacterActor *m_actor;
    QVector<ActorInfo> m_actors;
    QString m_selectedAnimName;
    vec3 m_offset = vec3(-0.0f, -0.0f, -5.0f);
    vec3 m_rotation = vec3(-90.0f, 0.0f, 270.0f);
    float m_scale = 0.5f;
    vec3 m_center = vec3(0.0f, 0.0f, 0.0f);
    Game *m_game;
    double m_lastUpdate;
    SkinningMode m_skinningMode = SoftwareSkinning;
    int m_selectedActor = -1;
    bool m_panning = false;
    int m_panPressX = 0;
    int m_panPressY = 0;
    vec3 m_panStartOffset;
    bool m_rotating = false;
    int m_rotatePressX = 0;
    int m_rotatePressY = 0;
    vec3 m_rotateStartRotation;
};

#endif
