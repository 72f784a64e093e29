/*
 * Gives scenes empty init() and update() steps and input handlers that turn events down, so a
 * subclass must supply only draw() and overrides the rest as needed.
 */
#include "ui/scene/Scene.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

Scene::Scene(RenderContext *renderContext, QObject *parent)
    : QObject(parent), m_renderContext(renderContext)
{}

Scene::~Scene() = default;

void Scene::init() {}

void Scene::update() {}

void Scene::keyPressEvent(QKeyEvent *e)
{
    e->ignore();
}

void Scene::keyReleaseEvent(QKeyEvent *e)
{
    e->ignore();
}

void Scene::mouseMoveEvent(QMouseEvent *e)
{
    e->ignore();
}

void Scene::mousePressEvent(QMouseEvent *e)
{
    e->ignore();
}

void Scene::mouseReleaseEvent(QMouseEvent *e)
{
    e->ignore();
}

void Scene::wheelEvent(QWheelEvent *e)
{
    e->ignore();
}
