/*
 * Gives a light fragment a place in the world: the box around its sphere lets a spatial index find
 * it.
 */
#include "game/zone/LightActor.h"

#include "core/wld/fragments/LightSourceFragment.h"

LightActor::LightActor(LightSourceFragment *source, quint16 lightID)
    : Actor(Light, nullptr), m_lightID(lightID)
{
    if (source) {
        m_params.bounds = Sphere(source->position, source->radius);
        if (source->light && source->light->def)
            m_params.color = source->light->def->color;
    }
    const vec3 &position = m_params.bounds.pos;
    const float radius = m_params.bounds.radius;
    m_location = position;
    // Radius 10 at (0, 0, 5) gives (-10, -10, -5) to (10, 10, 15).
    m_bounds =
        AABox(position - vec3(radius, radius, radius), position + vec3(radius, radius, radius));
}

LightActor::~LightActor() = default;
