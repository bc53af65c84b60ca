/*
 * Converts the manifest between its in-memory form and a JSON value, and holds the rules for save
 * generations and bucket file names. When saving, createFromLayout copies the layout, the caller
 * adds the project id and generation, and toVar builds the JSON object. When reading, fromVar
 * checks each section in turn and gives up at the first failure, so a caller gets a whole result
 * or none. It checks form only: whether every domain is mapped and the files exist is left to
 * PersistencePreflightValidator.
 */
#include "Persistence/PersistenceManifest.h"

#include "Model/StoredIds.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistenceError.h"

namespace
{
// Turns the false of failWith into an empty optional, so a failing branch of fromVar can set the
// text and return in one statement.
std::optional<PersistenceManifestData> manifestFailure (juce::String* error, const juce::String& message)
{
    failWith (error, message);
    return std::nullopt;
}
} // namespace

// Leaves projectId empty and generation 0. The save sets both before calling toVar, which
// otherwise omits them.
PersistenceManifestData PersistenceManifest::createFromLayout (const PersistenceLayout& layout, int schemaVersion)
{
    PersistenceManifestData data;
    data.schemaVersion = schemaVersion;
    data.layoutVersion = layout.layoutVersion;
    data.bucketFiles = layout.bucketFilenames;
    data.domainToBucket = layout.domainToBucket;
    data.derivedRoots = layout.derivedRootDirectories;
    return data;
}

juce::var PersistenceManifest::toVar (const PersistenceManifestData& data)
{
    // The objects are reference-counted: each raw pointer gets its owner when it is wrapped in a
    // juce::var below.
    auto* bucketFiles = new juce::DynamicObject();
    // The map iterates in enumerator order, so equal data gives its properties in the same order
    // whatever order it was filled in.
    for (const auto& [bucket, name] : data.bucketFiles)
        bucketFiles->setProperty (PersistenceLayout::bucketToString (bucket), name);

    auto* domains = new juce::DynamicObject();
    for (const auto& [domain, bucket] : data.domainToBucket)
        domains->setProperty (PersistenceLayout::domainToString (domain), PersistenceLayout::bucketToString (bucket));

    auto* derived = new juce::DynamicObject();
    for (const auto& [root, path] : data.derivedRoots)
        derived->setProperty (PersistenceLayout::derivedRootToString (root), path);

    auto* object = new juce::DynamicObject();
    object->setProperty ("schemaVersion", data.schemaVersion);
    object->setProperty ("layoutVersion", data.layoutVersion);
    object->setProperty ("bucketFiles", juce::var (bucketFiles));
    object->setProperty ("domainToBucket", juce::var (domains));
    object->setProperty ("derivedRoots", juce::var (derived));
    // A manifest no save has stamped keeps the older form, which every version reads.
    if (data.projectId.isNotEmpty())
        object->setProperty ("projectId", data.projectId);
    // 0 means no save has counted yet; leaving it out reads back as 0 as well.
    if (data.generation > 0)
        object->setProperty ("generation", data.generation);
    return juce::var (object);
}

juce::int64 PersistenceManifest::nextGeneration (juce::int64 generation)
{
    // 0 gives 1 and 41 gives 42, while maxGeneration or a negative number gives 1. The result is
    // never 0, which stands for a manifest without a count. The limit is tested before adding, so
    // the sum cannot overflow.
    return generation >= 0 && generation < maxGeneration ? generation + 1 : 1;
}

// Both separators are refused on every platform, so a name is judged the same way wherever the
// project is opened. The preflight check applies this test again before it looks on disk.
bool PersistenceManifest::isPlainFileName (const juce::String& name)
{
    // The framework takes a child path that starts with '~' as one in the home folder.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.startsWithChar ('~')
           && ! name.containsAnyOf ("/\\");
}

std::optional<PersistenceManifestData> PersistenceManifest::fromVar (const juce::var& value, juce::String* error)
{
    // A void value has no object either, so JSON text that could not be parsed, passed on as an
    // empty var, ends here with this message.
    const auto* root = value.getDynamicObject();
    if (root == nullptr)
        return manifestFailure (error, "Manifest root must be a JSON object");

    PersistenceManifestData data;
    // A missing version defaults to 0 and is no error here; the preflight check later refuses a
    // schemaVersion of 0.
    data.schemaVersion = GuardedJsonReader::toInt32 (value.getProperty ("schemaVersion", 0));
    data.layoutVersion = GuardedJsonReader::toInt32 (value.getProperty ("layoutVersion", 0));

    // This var holds a reference to the object, so the raw pointer taken from it stays valid
    // through the loop.
    const auto bucketFiles = value.getProperty ("bucketFiles", {});
    auto* bucketObject = bucketFiles.getDynamicObject();
    if (bucketObject == nullptr)
        return manifestFailure (error, "Manifest bucketFiles must be an object");
    for (const auto& property : bucketObject->getProperties())
    {
        const auto name = property.name.toString();
        const auto bucket = PersistenceLayout::bucketFromString (name);
        if (! bucket)
            return manifestFailure (error, "Unknown bucket in manifest: " + name);
        const auto file = property.value.toString();
        if (file.isEmpty())
            return manifestFailure (error, "Manifest bucket file cannot be empty");
        if (! isPlainFileName (file))
            return manifestFailure (error, "Manifest bucket file must be a plain file name: " + file);
        data.bucketFiles[*bucket] = file;
    }

    const auto domains = value.getProperty ("domainToBucket", {});
    auto* domainObject = domains.getDynamicObject();
    if (domainObject == nullptr)
        return manifestFailure (error, "Manifest domainToBucket must be an object");
    // A domain that is absent, or mapped to a bucket with no file name, passes this loop; the
    // preflight check reports both.
    for (const auto& property : domainObject->getProperties())
    {
        const auto name = property.name.toString();
        const auto domain = PersistenceLayout::domainFromString (name);
        if (! domain)
            return manifestFailure (error, "Unknown domain in manifest: " + name);
        const auto bucket = PersistenceLayout::bucketFromString (property.value.toString());
        if (! bucket)
            return manifestFailure (error, "Unknown mapped bucket for domain: " + name);
        data.domainToBucket[*domain] = *bucket;
    }

    // The section may be absent, but if present it must be an object with known names.
    if (root->hasProperty ("derivedRoots"))
    {
        const auto derived = value.getProperty ("derivedRoots", {});
        auto* derivedObject = derived.getDynamicObject();
        if (derivedObject == nullptr)
            return manifestFailure (error, "Manifest derivedRoots must be an object");
        for (const auto& property : derivedObject->getProperties())
        {
            const auto name = property.name.toString();
            const auto derivedRoot = PersistenceLayout::derivedRootFromString (name);
            if (! derivedRoot)
                return manifestFailure (error, "Unknown derived root in manifest: " + name);
            const auto path = property.value.toString();
            // Only a truly empty text fails here. A path of spaces passes and is refused by the
            // preflight check, which trims it first.
            if (path.isEmpty())
                return manifestFailure (error, "Manifest derived root path cannot be empty");
            data.derivedRoots[*derivedRoot] = path;
        }
    }

    if (root->hasProperty ("projectId"))
    {
        const auto id = value.getProperty ("projectId", {});
        // The type is tested first, because toString would turn a number such as 123 into digits
        // that look like an id.
        if (! id.isString() || ! storedIds::isWellFormed (id.toString()))
            return manifestFailure (error, "Manifest projectId must be a text of hexadecimal digits and '-'");
        data.projectId = id.toString();
    }
    if (root->hasProperty ("generation"))
    {
        // Only a JSON integer: a text or a fraction is no count of saves.
        const auto generation = value.getProperty ("generation", {});
        // A value of another type becomes -1, so the range check below rejects it with the same
        // message: the text "7" and the fraction 7.5 both end there.
        const auto number = generation.isInt() || generation.isInt64() ? (juce::int64) generation : (juce::int64) -1;
        if (number < 0 || number > maxGeneration)
            return manifestFailure (error, "Manifest generation must be a whole number from 0 to "
                                               + juce::String (maxGeneration));
        data.generation = number;
    }

    // try_emplace adds an entry only where none was read, so a manifest that names one root keeps
    // its path and gets the default for the other.
    data.derivedRoots.try_emplace (PersistenceDerivedRoot::PortableDerived, "cache");
    data.derivedRoots.try_emplace (PersistenceDerivedRoot::LocalDerived, "../.bm");
    return data;
}
