// Conversion of the style codes of old documents into sub-kind flags.
#include <gtest/gtest.h>

#include "docfile/legacy_style_codes.h"

namespace {

using Converter = bool (*)(std::int32_t&);

// The field flags is the value expected in the style after the call. For a refused code it is 0,
// not the code that was passed in.
struct Case {
    const char* name;
    Converter convert;
    std::int32_t code;
    std::int32_t flags;
    bool known;
};

TEST(LegacyStyleCodes, EachConverterMapsItsTableAndRefusesTheRest) {
    // The refused codes sit next to the accepted ones to pin the edges: for points 8, 10, 15 and
    // 26 around 5 to 7, 11 to 14 and 27. The same code depends on its converter: 5 gives 0x20000
    // for a point, 0x10000 for a line and 0x40000 for a dinamic.
    const Case cases[] = {
        {"point 5", convertPointStyleCode, 5, 0x20000, true},
        {"point 6", convertPointStyleCode, 6, 0x10000, true},
        {"point 7", convertPointStyleCode, 7, 0x40000, true},
        {"point 11", convertPointStyleCode, 11, 0x400000, true},
        {"point 12", convertPointStyleCode, 12, 0x800000, true},
        {"point 13", convertPointStyleCode, 13, 0x100000, true},
        {"point 14", convertPointStyleCode, 14, 0x200000, true},
        {"point 27", convertPointStyleCode, 27, 0x80000, true},
        {"point 8", convertPointStyleCode, 8, 0, false},
        {"point 10", convertPointStyleCode, 10, 0, false},
        {"point 15", convertPointStyleCode, 15, 0, false},
        {"point 26", convertPointStyleCode, 26, 0, false},
        {"line 5", convertLineStyleCode, 5, 0x10000, true},
        {"line 100", convertLineStyleCode, 100, 0x20000, true},
        {"line 6", convertLineStyleCode, 6, 0, false},
        {"dinamic 5", convertDinamicStyleCode, 5, 0x40000, true},
        {"dinamic 6", convertDinamicStyleCode, 6, 0x80000, true},
        {"dinamic 121", convertDinamicStyleCode, 121, 0x20000, true},
        {"dinamic 122", convertDinamicStyleCode, 122, 0x10000, true},
        {"dinamic 7", convertDinamicStyleCode, 7, 0, false},
        {"hatch 122", convertHatchStyleCode, 122, 0x10000, true},
        {"hatch 121", convertHatchStyleCode, 121, 0, false},
        {"empty 1", convertEmptyStyleCode, 1, 0, false},
        {"dimension 1", convertDimensionStyleCode, 1, 0x80000, true},
        {"dimension 2", convertDimensionStyleCode, 2, 0x40000, true},
        {"dimension 3", convertDimensionStyleCode, 3, 0x20000, true},
        {"dimension 4", convertDimensionStyleCode, 4, 0x100000, true},
        {"dimension 5", convertDimensionStyleCode, 5, 0x200000, true},
        {"dimension 6", convertDimensionStyleCode, 6, 0x10000, true},
        {"dimension 7", convertDimensionStyleCode, 7, 0, false},
    };
    for (const Case& c : cases) {
        // The converter overwrites its argument, so it works on a copy and the table stays as it
        // is.
        std::int32_t style = c.code;
        EXPECT_EQ(c.convert(style), c.known) << c.name;
        EXPECT_EQ(style, c.flags) << c.name;
    }
}

TEST(LegacyStyleCodes, ZeroIsKnownAndNegativeCodesAreRefusedByEveryConverter) {
    const Converter all[] = {convertPointStyleCode, convertLineStyleCode,  convertDinamicStyleCode,
                             convertHatchStyleCode, convertEmptyStyleCode, convertDimensionStyleCode};
    for (Converter convert : all) {
        // Zero stays 0 and counts as known, while a refused code also ends as 0. Only the return
        // value tells the two apart.
        std::int32_t zero = 0;
        EXPECT_TRUE(convert(zero));
        EXPECT_EQ(zero, 0);
        // Code 5 is known to several converters, so -5 also catches one that drops the sign.
        std::int32_t negative = -5;
        EXPECT_FALSE(convert(negative));
        EXPECT_EQ(negative, 0);
    }
}

}  // namespace
