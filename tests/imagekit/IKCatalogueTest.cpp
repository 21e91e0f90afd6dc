// The catalogue of the kit's 26 filters: names, categories, creation by name, and one kernel per
// class however many instances exist.
#include "imagekit/IKFilterCatalogue.h"
#include "imagekit/IKFilterCore.h"
#include "tests/imagekit/IKFilterPictures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Checks the filter registry and the kernel cache through TIKFilter's static functions, then
// compares a reused filter's picture with a fresh one's. The suite registers the kit once, and the
// tests look filters up by name or category and create them from that registration. The kernel
// cache belongs to the process rather than to a filter, so its test records program pointers while
// instances live and compares them after those instances are gone. The last test renders one
// filter twice with different inputs and takes a filter that has rendered nothing before as its
// reference.
class IKCatalogue : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so a test picked out to run alone still finds the
    // names registered.
    static void SetUpTestSuite() { IKRegisterFilters(); }
};

TEST_F(IKCatalogue, NamesAndCategories) {
    // List equality covers order and length as well as content: a new filter has to be entered
    // here at its alphabetical place, not appended.
    EXPECT_EQ(TIKFilter::FilterNames(), QStringList({"AffineClamp",    "AffineTransform",
                                                     "BoxBlur",        "CheckerboardGenerator",
                                                     "ColorClamp",     "ColorGenerator",
                                                     "ColorInvert",    "ColorMonochrome",
                                                     "ColorPosterize", "Convolution3X3",
                                                     "Crop",           "GammaAdjust",
                                                     "GaussianBlur",   "GaussianBlurClamp",
                                                     "Glow",           "GlowClamp",
                                                     "HueAdjust",      "MaskToAlpha",
                                                     "Pixellate",      "RandomGenerator",
                                                     "Rotation",       "SepiaTone",
                                                     "Shadow",         "ShadowClamp",
                                                     "Sharpen",        "SourceOverCompositing"}));
    EXPECT_EQ(TIKFilter::FilterCategories(),
              QStringList({"Blur", "ColorAdjustment", "ColorEffect", "Composite", "Effects",
                           "Generator", "GeometryAdjustment", "Sharpen", "Stylize"}));
    // The "blur" row repeats "Blur" to show that the lookup ignores case. The other nine rows add
    // up to 3 + 3 + 5 + 1 + 4 + 3 + 4 + 1 + 2 = 26 names, so each filter sits in exactly one
    // category. A new filter needs a row entry here besides its place in the full list.
    const std::pair<const char*, QStringList> categories[] = {
        {"Blur", {"BoxBlur", "GaussianBlur", "GaussianBlurClamp"}},
        {"blur", {"BoxBlur", "GaussianBlur", "GaussianBlurClamp"}},
        {"ColorAdjustment", {"ColorClamp", "GammaAdjust", "HueAdjust"}},
        {"ColorEffect",
         {"ColorInvert", "ColorMonochrome", "ColorPosterize", "MaskToAlpha", "SepiaTone"}},
        {"Composite", {"SourceOverCompositing"}},
        {"Effects", {"Glow", "GlowClamp", "Shadow", "ShadowClamp"}},
        {"Generator", {"CheckerboardGenerator", "ColorGenerator", "RandomGenerator"}},
        {"GeometryAdjustment", {"AffineClamp", "AffineTransform", "Crop", "Rotation"}},
        {"Sharpen", {"Sharpen"}},
        {"Stylize", {"Convolution3X3", "Pixellate"}},
    };
    for (const auto& [category, names] : categories)
        EXPECT_EQ(TIKFilter::FilterNamesInCategory(category), names) << category;
}

TEST_F(IKCatalogue, CreateWithName) {
    const std::pair<const char*, const char*> classes[] = {
        {"gaussianblur", "TIKGaussianBlurFilter"},
        {"GAUSSIANBLURCLAMP", "TIKGaussianBlurClampFilter"},
        {"Crop", "TIKCropFilter"},
        {"affineclamp", "TIKAffineClampFilter"},
        {"ShadowClamp", "TIKShadowClampFilter"},
        {"Sharpen", "TIKSharpenFilter"},
    };
    // The class name comes from the Qt meta-object of the created instance, so it shows the
    // derived class even though the factory returns a base pointer.
    for (const auto& [name, className] : classes)
        EXPECT_STREQ(TIKFilter::CreateWithName(name)->metaObject()->className(), className);
    // The Gaussian passes are not registered.
    for (const char* pass : {"TIKGaussianHFilter", "TIKGaussianVFilter", "GaussianH"}) {
        // Reaching the line after the call means that nothing was thrown, which is the failure. An
        // exception of another type passes this handler and makes googletest fail the test.
        try {
            TIKFilter::CreateWithName(pass);
            ADD_FAILURE() << pass;
        } catch (const EIKImageException& e) {
            // The message must repeat the name just as the caller spelled it, without changing its
            // case.
            EXPECT_EQ(std::string(e.what()), "Filter " + std::string(pass) + " not found");
        }
    }
    // Every filter left with the empty image renders nothing, but for the generators and the
    // crop, whose extent is their rectangle.
    for (const QString& name : TIKFilter::FilterNames()) {
        if (TIKFilter::FilterNamesInCategory("Generator").contains(name) || name == "Crop")
            continue;
        auto filter = TIKFilter::CreateWithName(name);
        EXPECT_TRUE(filter->OutputImage()->Bitmap().isNull()) << name.toStdString();
    }
}

// Keeps the kernel names that begin with TIK, in the order KernelNames gives them, so an entry
// under any other name cannot disturb the comparisons.
QStringList KitKernels() {
    return TIKFilter::KernelNames().filter(QRegularExpression("^TIK"));
}

TEST_F(IKCatalogue, OneKernelPerClass) {
    // Holds one instance of each filter alive until the cached programs have been noted down.
    std::vector<std::unique_ptr<TIKFilter>> filters;
    for (const QString& name : TIKFilter::FilterNames())
        filters.push_back(TIKFilter::CreateWithName(name));
    const QStringList kernels = KitKernels();
    // The 26 filters lead to 21 kernels. GaussianBlur, GaussianBlurClamp, Glow, GlowClamp,
    // Rotation, Shadow and ShadowClamp have none under their own class, while the two unregistered
    // Gaussian passes add one each: 26 - 7 + 2 = 21.
    EXPECT_EQ(kernels, QStringList({"TIKAffineClampFilter",
                                    "TIKAffineTransformFilter",
                                    "TIKBoxBlurFilter",
                                    "TIKCheckerboardGeneratorFilter",
                                    "TIKColorClampFilter",
                                    "TIKColorGeneratorFilter",
                                    "TIKColorInvertFilter",
                                    "TIKColorMonochromeFilter",
                                    "TIKColorPosterizeFilter",
                                    "TIKConvolution3X3Filter",
                                    "TIKCropFilter",
                                    "TIKGammaAdjustFilter",
                                    "TIKGaussianHFilter",
                                    "TIKGaussianVFilter",
                                    "TIKHueAdjustFilter",
                                    "TIKMaskToAlphaFilter",
                                    "TIKPixellateFilter",
                                    "TIKRandomGeneratorFilter",
                                    "TIKSepiaToneFilter",
                                    "TIKSharpenFilter",
                                    "TIKSourceOverCompositingFilter"}));
    // Plain pointers kept for identity checks only; nothing here owns or frees a program.
    std::vector<TIKProgram*> built;
    for (const QString& k : kernels)
        built.push_back(TIKFilter::CachedKernel(k));
    // Second instances and freed ones change nothing in the cache.
    for (const QString& name : TIKFilter::FilterNames())
        TIKFilter::CreateWithName(name);
    // Frees the first instances after the second set has come and gone, so at this point none of
    // the filters made in this test is left to keep a kernel in use.
    filters.clear();
    EXPECT_EQ(KitKernels(), kernels);
    // Equal names alone would also fit a rebuilt kernel; comparing pointers shows that the cache
    // still hands out the same program.
    for (std::size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(TIKFilter::CachedKernel(kernels[int(i)]), built[i]);

    // Filters constructed directly, without the registry, must share the same cache entry. The
    // inner block destroys both before the pointer is compared.
    TIKProgram* crop = TIKFilter::CachedKernel("TIKCropFilter");
    {
        TIKCropFilter one;
        TIKCropFilter two;
    }
    EXPECT_EQ(TIKFilter::CachedKernel("TIKCropFilter"), crop);
    EXPECT_NE(TIKFilter::CachedKernel("TIKAffineClampFilter"),
              TIKFilter::CachedKernel("TIKAffineTransformFilter"));
}

// A filter drawing over its whole target copies its pixels in without clearing the target
// first, so a second rendering must write every pixel itself: padding outside the picture,
// transparent pixels and the generators' squares alike. It has to give what a fresh filter
// gives for the same values.
TEST_F(IKCatalogue, RenderingAgainLeavesNothingOfTheEarlierPicture) {
    using namespace ikfilters;
    const auto opaque = Solid(37, 23, qRgba(200, 120, 40, 255));
    // Red reaches 36 and green 22 at most, both below the alpha of 60, so the pixels keep to the
    // premultiplied rule that no colour exceeds its alpha.
    const auto faint = Picture(37, 23, [](int x, int y) {
        return (x + y) % 2 != 0 ? qRgba(0, 0, 0, 0) : qRgba(x, y, 0, 60);
    });
    const TIKColorF red{1, 0, 0, 1};
    const TIKColorF clear{0, 0, 0, 0};
    using Values = std::vector<std::pair<const char*, TIKValue>>;
    // The values of the first rendering (same output size, the picture elsewhere), then those
    // of the second.
    struct Case {
        const char* name;
        Values first;
        Values second;
    };
    // In the first case the 37 by 23 picture starts at (13, 8) of the 50 by 30 output, then at (5,
    // 4). Columns 42 to 49 held picture and become padding, so pixels left over there would show.
    // The angles 30 and -30 give bounding boxes of equal size with differently placed corners.
    // Cases with empty lists rely on the change of picture and colour alone. A second list must
    // name each input its first list sets, or the reused filter keeps a value the fresh one never
    // had.
    const Case cases[] = {
        {"Crop",
         {{"InputRect", TIKValue(TIKRect{-13, -8, 50, 30})}},
         {{"InputRect", TIKValue(TIKRect{-5, -4, 50, 30})}}},
        {"Crop",
         {{"InputRect", TIKValue(TIKRect{0, 0, 50, 30})}},
         {{"InputRect", TIKValue(TIKRect{-8, -5, 50, 30})}}},
        {"Crop",
         {{"InputRect", TIKValue(TIKRect{0, 0, 20, 15})}},
         {{"InputRect", TIKValue(TIKRect{2.5f, 1.5f, 20, 15})}}},
        {"Rotation", {{"InputAngle", TIKValue(30.0)}}, {{"InputAngle", TIKValue(-30.0)}}},
        {"ColorInvert", {}, {}},
        {"SourceOverCompositing", {}, {}},
        {"GaussianBlur", {{"InputRadius", TIKValue(2.0)}}, {{"InputRadius", TIKValue(2.0)}}},
        {"Glow", {}, {}},
        {"Shadow", {}, {}},
        {"CheckerboardGenerator",
         {{"InputRect", TIKValue(TIKRect{0, 0, 41, 19})}, {"InputWidth", TIKValue(5.0)}},
         {{"InputRect", TIKValue(TIKRect{-3.5f, 2, 41, 19})}, {"InputWidth", TIKValue(3.3)}}},
        {"ColorGenerator",
         {{"InputRect", TIKValue(TIKRect{0, 0, 19, 11})}},
         {{"InputRect", TIKValue(TIKRect{0, 0, 19, 11})}}},
    };
    // The first picture opaque (and the generators' first colour red), the second mostly clear.
    const auto render = [&](TIKFilter& filter, const Values& values, bool second) {
        for (const auto& [name, value] : values)
            filter.SetValue(name, value);
        // Both pictures are declared before any filter is created, so they outlive the filters
        // that take them as input.
        TIKImage* picture = second ? faint.get() : opaque.get();
        // The existence check lets one function serve the generators, which take no picture, and
        // the compositing filter, which gets the same picture as foreground and background.
        for (const char* input : {"InputImage", "InputBackgroundImage"})
            if (filter.PropertyExists(input))
                filter.SetValue(input, ImageValue(picture));
        // Colours go in after the case's values, so a colour listed in a case would be overwritten
        // here.
        for (const char* input : {"InputColor", "InputColor1"})
            if (filter.PropertyExists(input))
                filter.SetValue(input, TIKValue(second ? clear : red));
        return Rendered(filter);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reused = TIKFilter::CreateWithName(c.name);
        // The returned picture is dropped on purpose: this call only fills the filter's target
        // with the opaque picture.
        render(*reused, c.first, false);
        const auto fresh = TIKFilter::CreateWithName(c.name);
        // The comparison is exact, with no tolerance, because both filters should compute the same
        // pixels from the same inputs.
        EXPECT_EQ(render(*reused, c.second, true), render(*fresh, c.second, true));
    }
}

} // namespace
