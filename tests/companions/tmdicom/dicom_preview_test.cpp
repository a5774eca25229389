// The preview reads DICOM through the imaging companion as the batch does: the headers of a
// multi-frame file give its size and frame count, its first frame the picture.
#include <gtest/gtest.h>

#include "dicom_fixture.h"
#include "preview/picture_preview.h"
#include "tests/support/readers.h"
#include "tests/support/temp_folder.h"

namespace {

class DicomPreview : public tram::test::TempFolder {
protected:
    DicomPreview() : TempFolder("dicom-preview") {}
};

TEST_F(DicomPreview, MultiFrameFileShowsItsFirstFrame) {
    tram::test::DicomFixture fixture;
    fixture.width = 40;
    fixture.height = 20;
    fixture.frames = 4;
    for (unsigned f = 0; f < 4; ++f)
        for (unsigned i = 0; i < 40 * 20; ++i) fixture.values.push_back(f == 0 ? 200 : 30);
    ASSERT_EQ(tram::test::write_dicom(at("raw.dcm"), fixture), "");
    ASSERT_EQ(tram::test::recompress(at("raw.dcm"), at("cine.dcm"), {"--jpegls"}), "");

    tram::preview::PictureSummary summary;
    std::string why;
    ASSERT_EQ(tram::preview::make_picture_preview(at("cine.dcm"), at("preview.png"), {}, &summary, &why),
              tram::preview::PictureResult::Made)
        << why;
    EXPECT_EQ(summary.width, 40);
    EXPECT_EQ(summary.height, 20);
    EXPECT_EQ(summary.frames, 4);
    EXPECT_EQ(summary.depth, 8);
    EXPECT_EQ(tram::test::identify(at("preview.png"), "%w %h %[fx:round(255*p{5,5}.r)]"), "40 20 200");
}

}  // namespace
