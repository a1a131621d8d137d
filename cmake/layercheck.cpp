// The object every layer check links beside its layer, so that the layer is linked whole.
