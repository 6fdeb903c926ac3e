#pragma once
// A product data store over a temporary main files folder, with the program-wide item separators set
// to "," for the test and put back afterwards.

#include "orderengine/productdata/dataobj.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/treatdetail.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class ProductStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("main")));
        store.filesfolder = main();
        for (QChar *d : delimiters()) {
            saveddelimiters.push_back(*d);
            *d = QLatin1Char(',');
        }
    }
    void TearDown() override
    {
        const std::vector<QChar *> all = delimiters();
        for (size_t i = 0; i < all.size(); ++i)
            *all[i] = saveddelimiters[i];
        indexrowseparator = QLatin1Char(':');
    }
    // The program-wide item separators the loaders set from their files' headers.
    static std::vector<QChar *> delimiters()
    {
        return {&lensdelimiter,   &treatdelimiter,        &framedelimiter, &frameshapedelimiter,
                &rangesdelimiter, &glazesettingdelimiter, &combidelimiter, &pricedelimiter};
    }

    QString main() const { return tmp.path() + QStringLiteral("/main/"); }
    QString path(const QString &name) const { return main() + name; }
    void put(const QString &name, const QStringList &lines) { savelisttofile(lines, path(name)); }

    QTemporaryDir tmp;
    tdataobj store;
    std::vector<QChar> saveddelimiters;
};
