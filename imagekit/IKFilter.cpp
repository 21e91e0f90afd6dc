/*
 * Keeps two process-wide tables, filter classes by name and compiled kernels by class name, and
 * renders a filter into its own target. A filter's GetOutputImage hands RenderKernel a kernel, a
 * TIKRenderInfo and its input names; RenderKernel sizes the target, brings upstream filters up to
 * date, binds the inputs, draws and unbinds. Change stamps decide whether a render is needed:
 * ValueChanged marks a filter, LatestChange takes the newest stamp upstream, and UpToDate compares
 * it with the last render's. The output image owns the target texture and FOutputTarget only
 * borrows it, so the two must change together.
 */
#include "imagekit/IKFilter.h"

#include "imagekit/IKContext.h"
#include "imagekit/IKDictionary.h"
#include "imagekit/IKTextures.h"

#include <QMetaProperty>
#include <algorithm>
#include <cmath>

namespace {

// Built on the first call, so a registration that runs during static initialisation already finds
// it.
TIKDictionary& Registry() {
    static TIKDictionary registry;
    return registry;
}

// Kernel gives up its own pointer once an entry is added; filters keep plain pointers to the
// kernels held here.
TIKObjectDictionary<TIKProgram>& Kernels() {
    static TIKObjectDictionary<TIKProgram> kernels(true);
    return kernels;
}

// The registry stores untyped pointers; the cast undoes the one in RegisterFilter. `index` must
// lie in 0..Count()-1.
const TIKFilterClass* ClassAt(int index) {
    return static_cast<const TIKFilterClass*>(Registry().Value(index));
}

// Only zero sizes fail, because Draw divides by them.
bool HasArea(const TIKRect& r) {
    return r.Width != 0 && r.Height != 0;
}

// True when Draw lays one quad over the whole target, which draws every pixel exactly once.
bool DrawsWholeTarget(const TIKRenderInfo& info) {
    return info.MapToTarget && HasArea(info.InputRect);
}

// Runs `body`, then `end`, also when `body` raises.
template <class Body, class End> void Finally(Body body, End end) {
    try {
        body();
    } catch (...) {
        end();
        throw;
    }
    // Outside the try, so an exception raised by `end` itself does not run it a second time.
    end();
}

} // namespace

TIKRenderInfo IKRenderInfo(const TIKRect& outputExtent, const TIKRect& inputRect,
                           std::function<void(TIKProgram&, int)> prepare) {
    return {outputExtent, inputRect, std::move(prepare), true};
}

TIKRenderInfo IKRenderInfo(const TIKRect& outputExtent, const TIKRect& inputRect, bool mapToTarget,
                           std::function<void(TIKProgram&, int)> prepare) {
    return {outputExtent, inputRect, std::move(prepare), mapToTarget};
}

TIKFilter::TIKFilter() : FOutputImage(std::make_unique<TIKImage>()) {
    // The link back to the maker lets a downstream filter that holds only the image reach this
    // filter, for its stamp, its extent and its rendering.
    FOutputImage->SetFilter(this);
}

TIKFilter::~TIKFilter() = default;

void TIKFilter::RegisterFilter(const QString& name, const TIKFilterClass* cls) {
    Registry().Add(name, const_cast<TIKFilterClass*>(cls));
}

std::unique_ptr<TIKFilter> TIKFilter::CreateWithName(const QString& name) {
    void* cls = nullptr;
    if (!Registry().TryGetValue(name, cls))
        throw EIKImageException(("Filter " + name + " not found").toStdString());
    return static_cast<const TIKFilterClass*>(cls)->Create();
}

QStringList TIKFilter::FilterNames() {
    return Registry().Keys();
}

QStringList TIKFilter::FilterCategories() {
    QStringList categories;
    for (int i = 0; i < Registry().Count(); ++i) {
        const QString category = ClassAt(i)->Category();
        // Filters that do not define their own Category report an empty one and are left out. Of
        // spellings that differ only in case, the first one met stays.
        if (!category.isEmpty() && !categories.contains(category, Qt::CaseInsensitive))
            categories << category;
    }
    std::sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return categories;
}

// An empty `category` selects the filters that FilterCategories leaves out.
QStringList TIKFilter::FilterNamesInCategory(const QString& category) {
    QStringList names;
    for (int i = 0; i < Registry().Count(); ++i)
        if (ClassAt(i)->Category().compare(category, Qt::CaseInsensitive) == 0)
            names << Registry().Key(i);
    return names;
}

TIKImage* TIKFilter::EmptyImage() {
    // One instance serves all filters and is owned here, so a filter holding it must not free it.
    static const std::unique_ptr<TIKImage> empty = TIKImage::CreateEmpty();
    return empty.get();
}

QStringList TIKFilter::KernelNames() {
    return Kernels().Keys();
}

TIKProgram* TIKFilter::CachedKernel(const QString& className) {
    TIKProgram* kernel = nullptr;
    Kernels().TryGetValue(className, kernel);
    return kernel;
}

// Filters downstream are not notified; they find the new stamp through LatestChange the next time
// they are asked for output.
void TIKFilter::ValueChanged() {
    TIKPersistent::ValueChanged();
    FRendered = false;
    FChangeStamp = IKNextChangeStamp();
}

TIKImage* TIKFilter::GetOutputImage() {
    return FOutputImage.get();
}

TDXRenderHelper& TIKFilter::OutputRender() const {
    // FOutputTarget is null until ReplaceTarget has run, and again after an empty extent.
    return FOutputTarget->Render();
}

void TIKFilter::Draw(TIKProgram&, const TIKRenderInfo& info) {
    const TIKRect& in = info.InputRect;
    const TIKRect& out = info.OutputExtent;
    TDXRenderHelper& render = OutputRender();
    // An input without area maps to no texture coordinates: nothing to draw.
    if (!HasArea(in))
        return;
    // Texture coordinates are solved so that InputRect spans 0 to 1. For an input at (10, 5) sized
    // 100 x 50 in a 120 x 60 output they start at (-0.1, -0.1) and span 1.2 x 1.2: target x = 10
    // reads 0 and x = 110 reads 1.
    if (info.MapToTarget)
        render.TexRect(
            {0, 0, float(FOutputTarget->Width()), float(FOutputTarget->Height())},
            {-in.X / in.Width, -in.Y / in.Height, out.Width / in.Width, out.Height / in.Height});
    else
        render.TexRect(in, {0, 0, 1, 1});
}

// Equal stamps count as up to date. After a render at stamp 7, an input changed at stamp 9 makes 7
// >= 9 false and forces a new render.
bool TIKFilter::UpToDate() const {
    return FRendered && FRenderedStamp >= LatestChange();
}

// Finds the image inputs by walking the properties, so an image kept outside a property does not
// count. An input made by this filter itself is skipped; longer loops must not be built, since the
// recursion has no other stop.
std::uint64_t TIKFilter::LatestChange() const {
    std::uint64_t latest = FChangeStamp;
    const QMetaObject* meta = metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        TIKImage* image = nullptr;
        if (!ImageInput(QString::fromLatin1(meta->property(i).name()), image) || !image)
            continue;
        latest = std::max(latest, image->ChangeStamp());
        if (image->Filter() && image->Filter() != this)
            latest = std::max(latest, image->Filter()->LatestChange());
    }
    return latest;
}

bool TIKFilter::ImageInput(const QString& name, TIKImage*& image) const {
    QMetaProperty property;
    if (!IKFindProperty(this, name, &property))
        return false;
    const QMetaObject* type = property.metaType().metaObject();
    if (!type || !type->inherits(&TIKImage::staticMetaObject))
        return false;
    // An image property that holds nothing gives null but still returns true, so that BindInputs
    // and UnbindInputs count its channel.
    image = qobject_cast<TIKImage*>(property.read(this).value<QObject*>());
    return true;
}

void TIKFilter::ReplaceTarget(int width, int height) {
    // A target of the same size is reused with its old pixels still in it; RenderKernel then
    // clears it or covers it whole.
    if (FOutputTarget && FOutputTarget->Width() == width && FOutputTarget->Height() == height)
        return;
    // The output image lets go of the old target before a new one is tried, so a failed
    // creation leaves no reference to freed pixels.
    FOutputImage->ReplaceTexture(nullptr);
    FOutputTarget = nullptr;
    auto target = std::make_unique<TDXRenderTexture>(TIKTextureAttrs{taAntialias, taClampBorder},
                                                     width, height, pfBGRA);
    // Taken before the move below, which leaves `target` empty.
    FOutputTarget = target.get();
    FOutputImage->ReplaceTexture(std::move(target));
}

TIKImage* TIKFilter::RenderKernel(TIKProgram& program, const TIKRenderInfo& info,
                                  const QStringList& inputNames) {
    const TIKRect& extent = info.OutputExtent;
    if (extent.Width <= 0 || extent.Height <= 0) {
        // Nothing to show: pixels of an earlier extent do not stay behind.
        FOutputImage->ReplaceTexture(nullptr);
        FOutputTarget = nullptr;
        FOutputImage->SetExtent(extent);
        return FOutputImage.get();
    }
    // Without a current context nothing is drawn, yet the extent is still stored below, so sizes
    // can be asked for before any rendering.
    if (TIKContext::CurrentContext() && !UpToDate()) {
        const int limit = TDXRenderContext::TextureSize();
        if (extent.Width > float(limit) || extent.Height > float(limit))
            throw EIKImageException("Invalid output extent size");
        // In the default rounding mode halves go to the even number: 100.5 becomes 100 and 101.5
        // becomes 102.
        ReplaceTarget(int(std::nearbyint(extent.Width)), int(std::nearbyint(extent.Height)));
        // Upstream filters open and close passes of their own, so they must finish before
        // BeginRender; otherwise the passes would nest.
        PrepareInputs(inputNames);
        TDXRenderHelper& render = OutputRender();
        render.BeginRender();
        Finally(
            [&] {
                // The quad draws a pixel at most once, and copying its colour in gives what
                // blending it over a cleared pixel would; a quad over the whole target leaves
                // nothing to clear.
                if (!DrawsWholeTarget(info))
                    render.Clear();
                render.SetBlendMode(bmDisable);
                program.Activate();
                BindInputs(program, info, inputNames);
                if (info.Prepare)
                    info.Prepare(program, 0);
                Draw(program, info);
                if (info.Prepare)
                    info.Prepare(program, 0);
                UnbindInputs(program, inputNames);
                program.Deactivate();
            },
            [&] {
                // Runs on both paths, so a raise while drawing leaves neither the pass open nor
                // blending switched off.
                render.SetBlendMode(bmNormal);
                render.EndRender();
            });
        // Reached only when nothing raised, so a failed render is tried again at the next request.
        // The stamp is read after the draw, so changes made while the inputs were prepared count
        // as seen.
        FRendered = true;
        FRenderedStamp = IKCurrentChangeStamp();
    }
    FOutputImage->SetExtent(extent);
    return FOutputImage.get();
}

// Called for its effect: asking for the output image renders the upstream filter if needed, and
// the returned pointer is not used. Plain images without a filter need no preparation.
void TIKFilter::PrepareInputs(const QStringList& inputNames) {
    for (const QString& name : inputNames) {
        TIKImage* image = nullptr;
        if (ImageInput(name, image) && image && image->Filter() && image->Filter() != this)
            image->Filter()->GetOutputImage();
    }
}

void TIKFilter::BindInputs(TIKProgram& program, const TIKRenderInfo& info,
                           const QStringList& inputNames) {
    // Counts image inputs only: for {"InputImage", "InputRadius"} the image takes channel 0 and
    // the radius none. An image without a texture still uses up its number, so the images after it
    // keep their channels.
    int channel = 0;
    for (const QString& name : inputNames) {
        // Tested before the property lookup, because this name stands for the render info's extent
        // and needs no property.
        if (name.compare(QLatin1String("OutputExtent"), Qt::CaseInsensitive) == 0) {
            const TIKRect& e = info.OutputExtent;
            program.SetValue(name, TIKVector3D{e.X, e.Y, e.Width, e.Height}, 0);
            continue;
        }
        QMetaProperty property;
        if (!IKFindProperty(this, name, &property))
            continue;
        TIKImage* image = nullptr;
        if (ImageInput(name, image)) {
            if (image && image->Texture())
                image->Texture()->Activate(channel);
            ++channel;
            continue;
        }
        const TIKValue value = GetValue(name);
        // Colours, matrices and floating-point numbers reach the program. Other kinds are passed
        // over silently, and so is an ivFloat value whose property is not declared float or
        // double.
        if (value.Kind() == TIKValueKind::ivColor)
            program.SetValue(name, value.AsColor(), 0);
        else if (value.Kind() == TIKValueKind::ivMatrix)
            program.SetValue(name, value.AsMatrix());
        else if (value.Kind() == TIKValueKind::ivFloat &&
                 (property.metaType().id() == QMetaType::Double ||
                  property.metaType().id() == QMetaType::Float))
            program.SetValue(name, float(value.AsFloat()), 0);
    }
}

// Repeats the channel count of BindInputs, so it needs the same name list, and the inputs must not
// change between the two calls.
void TIKFilter::UnbindInputs(TIKProgram&, const QStringList& inputNames) {
    int channel = 0;
    for (const QString& name : inputNames) {
        TIKImage* image = nullptr;
        if (!ImageInput(name, image))
            continue;
        if (image && image->Texture())
            image->Texture()->Deactivate(channel);
        ++channel;
    }
}

TIKProgram& TIKFilter::Kernel(const QString& className,
                              const std::function<std::unique_ptr<TIKProgram>()>& make) {
    // `make` runs only when the lookup fails. Filters of one class share the kernel, so its
    // constants hold just for the render under way and BindInputs sets them anew.
    TIKProgram* kernel = nullptr;
    if (!Kernels().TryGetValue(className, kernel)) {
        auto made = make();
        kernel = made.get();
        // Ownership passes on only once Add has accepted the kernel; if Add raises, `made` still
        // frees it.
        if (Kernels().Add(className, kernel))
            made.release();
    }
    return *kernel;
}

TIKRect TIKFilter::InputExtent(TIKImage* image) {
    if (!image)
        return {};
    // RenderKernel stores the extent on the output image, so the maker has to run before the
    // extent is read.
    if (image->Filter())
        image->Filter()->GetOutputImage();
    return image->Extent();
}

TIKImage* TIKFilter::RenderOverInput(TIKProgram& program, TIKImage* input,
                                     const QStringList& inputNames) {
    // Input and output share one size, so the texture coordinates in Draw run from 0 to 1 and
    // pixels are read one for one.
    const TIKRect extent = InputExtent(input);
    return RenderKernel(program, IKRenderInfo(extent, IKOriginRect(extent)), inputNames);
}
