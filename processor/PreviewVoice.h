#pragma once

namespace QV
{
class PreviewVoice
{
};
} // namespace QV
