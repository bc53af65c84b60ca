/*
 * The first get builds the one instance, its basic formats registered before callers see it.
 */
#include "Audio/ThumbnailCache.h"

JUCE_IMPLEMENT_SINGLETON (ThumbnailCache)

ThumbnailCache::ThumbnailCache()
{
    formatManager.registerBasicFormats();
}

ThumbnailCache::~ThumbnailCache()
{
    clearSingletonInstance();
}

ThumbnailCache& ThumbnailCache::get()
{
    return *getInstance();
}
