#include "objects/URPropAudioTTS.h"

TRPropAudioTTS::TRPropAudioTTS() : TRPropBase(ptAudioTTS, false, true, true) {}

void TRPropAudioTTS::VisitFields(TRPropFields& fields) {
    if (!fields.Pasting())
        fields.Text("Text", FText);
    FTTSRecord.Visit(fields);
}

void TRPropAudioTTS::ReadXml(const TRXmlNode& element, bool paste) {
    TRPropBase::ReadXml(element, paste);
    FText = WithCrLfLines(FText);
}
