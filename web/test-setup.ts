// Unit tests call modules without the start-up: every routine answers its fallback until a test provides it.
import { declareAllFallbacks } from './fallbacks';

declareAllFallbacks();
