#pragma once

#include "Catalogue.h"

#include <set>

/** What the framework's JSON reader built, counted the way measureJsonText counts a text: the
    reference a scan of the text must never fall below. Shared by the unit tests and the fuzzer. */
inline JsonTextMeasure measureJsonTree (const juce::var& root)
{
    JsonTextMeasure measure;
    std::set<juce::String> names;

    struct Walker
    {
        JsonTextMeasure& measure;
        std::set<juce::String>& names;

        void visit (const juce::var& value, int depth)
        {
            if (auto* elements = value.getArray())
            {
                enter (depth);

                for (auto& element : *elements)
                    visit (element, depth + 1);
            }
            else if (auto* object = value.getDynamicObject())
            {
                enter (depth);
                auto& members = object->getProperties();
                measure.mostMembers = juce::jmax (measure.mostMembers, members.size());

                for (auto& member : members)
                {
                    names.insert (member.name.toString());
                    visit (member.value, depth + 1);
                }
            }
        }

        void enter (int depth)
        {
            ++measure.containers;
            measure.deepestNesting = juce::jmax (measure.deepestNesting, depth + 1);
        }
    };

    Walker { measure, names }.visit (root, 0);
    measure.distinctNames = (int) names.size();
    return measure;
}
