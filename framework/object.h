#pragma once

// The root class of the objects that the module registry hands out: it owns
// them through this class and casts them back to their own class on request.
class TObject {
public:
    virtual ~TObject() = default;
};
