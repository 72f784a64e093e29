#ifndef TARVANE_TESTS_CORE_WLD_WLDTESTSUPPORT_H
#define TARVANE_TESTS_CORE_WLD_WLDTESTSUPPORT_H

#include "core/wld/WLDData.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// What loading a byte array gave: the data (or null) and what was printed.
struct LoadResult
{
    std::unique_ptr<WLDData> wld;
    std::string printed;
};

inline LoadResult loadWld(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    testing::internal::CaptureStderr();
    LoadResult result;
    result.wld.reset(WLDData::fromStream(&buffer));
    result.printed = testing::internal::GetCapturedStderr();
    return result;
}

#endif
