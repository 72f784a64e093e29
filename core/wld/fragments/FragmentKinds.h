/*
 * Pairs the number of each fragment kind that has its own class with that class, in one list that
 * other code expands for its own purpose. A caller passes the name of a two-argument macro, and
 * the preprocessor applies it to the entries in turn, so code built from the list covers the same
 * kinds wherever it is used. The class headers are included here because an expansion may create
 * objects or take their size, which needs complete types.
 */
#ifndef TARVANE_CORE_WLD_FRAGMENTS_FRAGMENTKINDS_H
#define TARVANE_CORE_WLD_FRAGMENTS_FRAGMENTKINDS_H
// The fragment kinds that have a class of their own: X(kind, ClassName).
#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/ActorFragment.h"
#include "core/wld/fragments/BitmapNameFragment.h"
#include "core/wld/fragments/Fragment34.h"
#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/LightDefFragment.h"
#include "core/wld/fragments/LightFragment.h"
#include "core/wld/fragments/LightSourceFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "core/wld/fragments/MeshLightingDefFragment.h"
#include "core/wld/fragments/MeshLightingFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/RegionLightFragment.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "core/wld/fragments/RegionTypeFragment.h"
#include "core/wld/fragments/SpellParticleDefFragment.h"
#include "core/wld/fragments/SpellParticleFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "core/wld/fragments/TrackDefFragment.h"
#include "core/wld/fragments/TrackFragment.h"
// X gets the class as a bare token, so it can use it as a type or, with #, as a string: an X
// defined as "case kind: return #Class;" turns the first entry into a case for 0x03 that returns
// "BitmapNameFragment". Nothing separates the entries, so X must bring its own punctuation. Each
// number appears once, which case labels rely on, and must equal the KIND of its class, by which
// WLDFragmentTable::byClass looks fragments up. A new class needs its include above, an entry
// here, and a backslash on each line but the last.
#define TARVANE_WLD_FRAGMENT_CLASSES(X)                                                            \
    X(0x03, BitmapNameFragment)                                                                    \
    X(0x04, SpriteDefFragment)                                                                     \
    X(0x05, SpriteFragment)                                                                        \
    X(0x10, HierSpriteDefFragment)                                                                 \
    X(0x11, HierSpriteFragment)                                                                    \
    X(0x12, TrackDefFragment)                                                                      \
    X(0x13, TrackFragment)                                                                         \
    X(0x14, ActorDefFragment)                                                                      \
    X(0x15, ActorFragment)                                                                         \
    X(0x1B, LightDefFragment)                                                                      \
    X(0x1C, LightFragment)                                                                         \
    X(0x21, RegionTreeFragment)                                                                    \
    X(0x22, RegionFragment)                                                                        \
    X(0x26, SpellParticleDefFragment)                                                              \
    X(0x27, SpellParticleFragment)                                                                 \
    X(0x28, LightSourceFragment)                                                                   \
    X(0x29, RegionTypeFragment)                                                                    \
    X(0x2A, RegionLightFragment)                                                                   \
    X(0x2D, MeshFragment)                                                                          \
    X(0x30, MaterialDefFragment)                                                                   \
    X(0x31, MaterialPaletteFragment)                                                               \
    X(0x32, MeshLightingDefFragment)                                                               \
    X(0x33, MeshLightingFragment)                                                                  \
    X(0x34, Fragment34)                                                                            \
    X(0x36, MeshDefFragment)
#endif
