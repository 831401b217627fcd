// Output settings: defaults and the compression value of each projection.
#include "RecordTestSupport.h"
#include "TorxOutputSettings.h"

#include <gtest/gtest.h>

namespace
{
// Pins the defaults of the output settings and the rule that picks a compression field for each
// projection. The settings hold separate compression fields, and the X and Y getters choose among
// them by the current projection. Pointer variants return the address of the same field, or null
// where the projection has none. The parameter table names the expected field for each projection,
// and the test compares both variants against it.
TEST(OutputSettingsDefaults, FieldByField)
{
    const TorxOutputSettings s;
    EXPECT_TRUE(s.outputFile.empty());
    // Compressions start at 0, except for the vedutismo, stereographic and rectifisheye ones,
    // which start at 1.
    ExpectFields({FIELD(s, hfov, 100), FIELD(s, vfov, 100), FIELD(s, featherWidth, 20), FIELD(s, projection, 0),
                  FIELD(s, panoramaToolsFileType, 7), FIELD(s, panoramaToolsInterpolator, 0),
                  FIELD(s, interpolator, 3), FIELD(s, gamma, 1), FIELD(s, fastTransform, 1),
                  FIELD(s, outputFileType, 0), FIELD(s, cropLeft, 0), FIELD(s, cropRight, 1), FIELD(s, cropTop, 0),
                  FIELD(s, cropBottom, 1), FIELD(s, rectCompressionX, 0), FIELD(s, rectCompressionY, 0),
                  FIELD(s, cylindricalCompressionY, 0), FIELD(s, transverseCylindricalCompressionX, 0),
                  FIELD(s, vedutismoCompressionX, 1), FIELD(s, transverseVedutismoCompressionY, 1),
                  FIELD(s, stereographicCompression, 1), FIELD(s, rectifisheyeCompression, 1)});
    EXPECT_EQ(s.jpegParams, TorxJpegParams());
    EXPECT_EQ(s.tiffParams, TorxTiffParams());
    EXPECT_EQ(s.psdParams, TorxPsdParams());
    EXPECT_EQ(s.qtvrParams, TorxQtvrParams());
}

struct CompressionCase
{
    int projection;
    // Member pointer to the expected field, or null if the projection has no compression on this
    // axis.
    double TorxOutputSettings::*x;
    double TorxOutputSettings::*y;
};

class OutputCompression : public testing::TestWithParam<CompressionCase>
{
};

// Every compression field gets its own value, so a getter that reads the wrong field shows.
TorxOutputSettings WithDistinctCompressions(int projection)
{
    TorxOutputSettings s;
    s.projection = projection;
    s.rectCompressionX = 11;
    s.rectCompressionY = 12;
    s.cylindricalCompressionY = 13;
    s.transverseCylindricalCompressionX = 14;
    s.vedutismoCompressionX = 15;
    s.transverseVedutismoCompressionY = 16;
    s.stereographicCompression = 17;
    s.rectifisheyeCompression = 18;
    return s;
}

TEST_P(OutputCompression, GettersAndPointersNameTheFieldThatApplies)
{
    const CompressionCase c = GetParam();
    TorxOutputSettings s = WithDistinctCompressions(c.projection);
    // Without a field the getter returns 0, so a caller who must tell this from a stored 0 needs
    // the pointer variant.
    EXPECT_EQ(s.GetCompressionX(), c.x ? s.*c.x : 0.0);
    EXPECT_EQ(s.GetCompressionY(), c.y ? s.*c.y : 0.0);
    // The address must lie in this very object, not in a copy, so that a write through the pointer
    // changes the setting.
    EXPECT_EQ(s.GetCompressionXPtr(), c.x ? &(s.*c.x) : nullptr);
    EXPECT_EQ(s.GetCompressionYPtr(), c.y ? &(s.*c.y) : nullptr);
}

using S = TorxOutputSettings;
// Projections 4, 5 and 6 use one field for both axes, so a write through either pointer changes X
// and Y together. Projections 1, 8, 10 and 12 have a field on one axis alone. The values 13 and -1
// lie outside the known codes and must give null instead of a neighbour's field.
INSTANTIATE_TEST_SUITE_P(
    Projections, OutputCompression,
    testing::Values(CompressionCase{0, &S::rectCompressionX, &S::rectCompressionY},
                    CompressionCase{1, nullptr, &S::cylindricalCompressionY}, CompressionCase{2, nullptr, nullptr},
                    CompressionCase{3, nullptr, nullptr},
                    CompressionCase{4, &S::rectifisheyeCompression, &S::rectifisheyeCompression},
                    CompressionCase{5, &S::stereographicCompression, &S::stereographicCompression},
                    CompressionCase{6, &S::stereographicCompression, &S::stereographicCompression},
                    CompressionCase{7, nullptr, nullptr}, CompressionCase{8, &S::vedutismoCompressionX, nullptr},
                    CompressionCase{9, nullptr, nullptr},
                    CompressionCase{10, &S::transverseCylindricalCompressionX, nullptr},
                    CompressionCase{11, nullptr, nullptr},
                    CompressionCase{12, nullptr, &S::transverseVedutismoCompressionY},
                    CompressionCase{13, nullptr, nullptr}, CompressionCase{-1, nullptr, nullptr}));

TEST(OutputCompression, DefaultsOfProjections0And5)
{
    TorxOutputSettings s;
    EXPECT_EQ(s.GetCompressionX(), 0.0);
    EXPECT_EQ(s.GetCompressionY(), 0.0);
    // Changing the projection is enough to switch fields: the same object now answers 1, the
    // stereographic default, where projection 0 gave 0. Nothing has to be refreshed in between.
    s.projection = 5;
    EXPECT_EQ(s.GetCompressionX(), 1.0);
    EXPECT_EQ(s.GetCompressionY(), 1.0);
}
}
