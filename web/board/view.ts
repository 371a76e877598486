// Board pan and zoom lives in the table model.
export type { ViewTransform } from '../model/board';
