// Face Card geometry: the card rectangle around a face. The look draws it and
// the card layout on the CPU slides cards apart with it, so both read these
// numbers from this one file. It is plain constants that mean the same in
// GLSL and C++ (the C++ side includes it inside its namespace).
const float CARD_WIDTH_PER_FACE = 2.15;  // card width over the face's larger side
const float CARD_FACE_HEIGHT_WEIGHT = 0.8;  // face height counts at 80 % against its width
const float CARD_LIFT = 0.11;  // card centre above the face centre, in card heights
const float CARD_MIN_ASPECT = 0.2;  // floor of Card_Aspect (width over height)
