#pragma once

#include "core/Product.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tamsvik::prefs
{

/** The product's "update.settings" property file, shared by the update
    checker of every instance in the process while any holder keeps it. */
class UpdateStore
{
public:
    /** A store on `baseFolder` / "Velmora" / "Amps/<display name>" / "update.settings";
        an empty base folder means the user's application-data folder. */
    explicit UpdateStore (const juce::String& buildName, juce::File baseFolder = {});

    /** The product's shared store, made anew when no holder keeps the last one. */
    static std::shared_ptr<UpdateStore> forProduct (const juce::String& buildName);
    static std::shared_ptr<UpdateStore> forProduct (const Product& product) { return forProduct (juce::String (product.name)); }

    juce::PropertiesFile& properties() noexcept { return *propertyFile; }
    juce::String lockName() const { return name; }

private:
    juce::File file;
    juce::String name;
    juce::InterProcessLock lock;
    std::unique_ptr<juce::PropertiesFile> propertyFile;
};

} // namespace tamsvik::prefs
