/*
 * Keeps the kind of reference and its one matching value until writeTo puts it into a body as a
 * single 32-bit number. A fragment with ID 4 is stored as 5, whereas raw 5 is written unchanged.
 */
#include "tools/assetkit/WldRef.h"

#include "tools/assetkit/WldBody.h"

WldRef::WldRef() : m_type(None), m_id(0), m_raw(0) {}

WldRef WldRef::fragment(unsigned int id)
{
    WldRef ref;
    ref.m_type = Fragment;
    ref.m_id = id;
    return ref;
}

WldRef WldRef::named(const QString &name)
{
    WldRef ref;
    ref.m_type = Name;
    ref.m_name = name;
    return ref;
}

WldRef WldRef::raw(qint32 number)
{
    WldRef ref;
    ref.m_type = Raw;
    ref.m_raw = number;
    return ref;
}

void WldRef::writeTo(WldBody &body) const
{
    switch (m_type) {
    case None:
        body.noRef();
        break;
    case Fragment:
        body.ref(m_id);
        break;
    case Name:
        body.nameRef(m_name);
        break;
    case Raw:
        body.i32(m_raw);
        break;
    }
}
