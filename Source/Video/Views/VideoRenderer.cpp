/*
 * Stands between the backend and the screen: playback calls pass through to the backend, while its
 * frames and the stills from outside both end in show, which keeps the one image that paint draws.
 * The backend may be null, so each use is guarded and the queries fall back to false, -1 or 0.
 * Setting the playhead alone changes no picture; a later refreshFrame fetches it.
 */
#include "Video/Views/VideoRenderer.h"

#include "Model/VideoFile.h"

VideoRenderer::VideoRenderer() : backend (createVideoBackend())
{
    // Opaque means that JUCE draws nothing behind this component, so paint has to cover the whole
    // area, with black when there is no picture.
    setOpaque (true);
}

VideoRenderer::~VideoRenderer() = default;

void VideoRenderer::setVideoFile (const VideoFile& videoFile)
{
    if (videoFile.getFile() == currentFile)
        return;
    currentFile = videoFile.getFile();
    if (backend != nullptr)
        backend->loadFile (currentFile);
}

void VideoRenderer::setPositionFrame (int64_t sourceFrame)
{
    if (backend == nullptr)
        return;
    // The playhead moves first, so that the image asked for next belongs to the new position.
    backend->setPlayheadFrame (sourceFrame);
    show (backend->getCurrentFrameImage());
}

void VideoRenderer::refreshFrame()
{
    if (backend != nullptr)
        show (backend->getCurrentFrameImage());
}

void VideoRenderer::show (const juce::Image& picture)
{
    // Images compare by their pixel data: the same frame handed out again repaints nothing.
    if (picture.isNull() || picture == image)
        return;
    image = picture;
    repaint();
}

void VideoRenderer::setPlayheadFrame (int64_t sourceFrame)
{
    if (backend != nullptr)
        backend->setPlayheadFrame (sourceFrame);
}

void VideoRenderer::setPlayheadSeconds (double seconds)
{
    if (backend != nullptr)
        backend->setPlayheadSeconds (seconds);
}

void VideoRenderer::setFrameRate (double framesPerSecond)
{
    if (backend != nullptr)
        backend->setFrameRate (framesPerSecond);
}

void VideoRenderer::play()
{
    if (backend != nullptr)
        backend->play();
}

void VideoRenderer::stop()
{
    if (backend != nullptr)
        backend->stop();
}

bool VideoRenderer::isReady() const
{
    return backend != nullptr && backend->isReady();
}

bool VideoRenderer::isPlaying() const
{
    return backend != nullptr && backend->isPlaying();
}

int64_t VideoRenderer::getLastFrameIndex() const
{
    return backend != nullptr ? backend->getLastFrameIndex() : -1;
}

double VideoRenderer::getNominalFrameRate() const
{
    return backend != nullptr ? backend->getNominalFrameRate() : 0.0;
}

double VideoRenderer::getPlayPositionSeconds() const
{
    return backend != nullptr ? backend->getPlayheadSeconds() : 0.0;
}

void VideoRenderer::setPreviewFrame (const juce::Image& picture)
{
    show (picture);
}

void VideoRenderer::clearFrame()
{
    if (image.isNull())
        return;
    image = {};
    repaint();
}

void VideoRenderer::paint (juce::Graphics& g)
{
    if (image.isNull())
    {
        g.fillAll (juce::Colour (0xff000000));
        return;
    }
    g.drawImage (image, getLocalBounds().toFloat());
}

void VideoRenderer::resized()
{
    // Frames are converted no larger than the pixels that show them.
    if (backend == nullptr)
        return;
    const float scale = juce::Component::getApproximateScaleFactorForComponent (this);
    // Component units become physical pixels: a width of 640 at scale 1.5 allows frames 960 wide.
    backend->setMaxFrameSize (juce::roundToInt ((float) getWidth() * scale), juce::roundToInt ((float) getHeight() * scale));
}
