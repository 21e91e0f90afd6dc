#pragma once
// The inspector frame of a clip's sound ("Volume Control"), for both the keyframe group and the
// object-level group of videos: fades, a volume factor or instead a loudness target. The track
// bars turn red (their "warning" property) where the setting would drive the loudest sample past
// full scale. Objects without sound show the header disabled and collapsed.

#include "properties/ui/UFramePropRows.h"

class QCheckBox;
class TRPropAudio;

class TFramePropAudio : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropAudio(QWidget* parent = nullptr);

    QCheckBox* NormalizeBox() const { return FNormalize; }

protected:
    void LoadControls() override;
    void LoadOthers() override;
    void SaveOthers() override;

private:
    TRPropAudio& Group() const;
    void ShowVolumeOrLoudness();
    void UpdateLevelColors();

    QCheckBox* FNormalize;
};
