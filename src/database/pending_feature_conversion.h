#pragma once
// Placeholder for the removal of the site features that the convert-features
// surface build has turned into terrain, which that build's finish step
// calls before the database provides it.

// Deletes, as one set, the features chosen for conversion with what belongs
// to them. Placeholder: deletes nothing.
void removeConvertedFeatures();
