// Pictures of sheet dialog picture fields, duplicated between fields.
#pragma once

struct DlgItem;

// Gives the target field its own copy of the source field's picture bytes with their
// kind, size and depth (not decoded: the copy decodes when first drawn), after freeing
// the target's picture. A source without a picture leaves the target as it was. 0 after
// "Insufficient memory." when the copy cannot be made; the target is then unchanged.
int copyDlgItemPicture(const DlgItem* source, DlgItem* target);
